#pragma once
// `zentho-bundle layout`: a resource folder as a package or CDN tree with its version list.

// argv[0] is "layout"; returns the exit code.
int RunLayout(int argc, char** argv);
