-- A module required by path in the PrepareFile tests; counts how often Lua really loaded it.
helper_loads = (helper_loads or 0) + 1
return { answer = 42 }
