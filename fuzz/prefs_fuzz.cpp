// "prefs.json" as a crash or an editor may leave it: opening it never crashes and the getters answer.
#include <cstdint>

#include "FuzzTemp.h"
#include "engine/platform/PreferenceStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = fuzzkit::WriteInput("prefs.json", data, size);
    Engine::PreferenceStore::Open(file);
    Engine::PreferenceStore::GetInt("a");
    Engine::PreferenceStore::GetFloat("a");
    Engine::PreferenceStore::GetString("a");
    Engine::PreferenceStore::Reset();
    return 0;
}
