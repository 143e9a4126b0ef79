-- The keyword tree from a script: each check asserts what the dictionary answers.
KeywordTree = {}

local function same(got, want, what)
    if want == nil then
        assert(got == nil, what .. ": expected nil")
        return
    end
    assert(type(got) == "table", what .. ": expected a list")
    assert(#got == #want, what .. ": " .. #got .. " ids")
    for i = 1, #want do assert(got[i] == want[i], what .. " at " .. i .. ": " .. tostring(got[i])) end
end

function KeywordTree.Check()
    local t = Zentho.game.EntryWordTool.Instance
    assert(t == Zentho.game.EntryWordTool.Instance, "one tree")
    same(t:Search("a"), nil, "before any entry")
    assert(not t:isFirstKey("a"))
    same(t:SearchStack("a"), nil, "stack before any entry")

    t:AddOneEntry("fire|flame", 7, 1)
    same(t:Search("fire"), {7}, "fire")
    same(t:Search("flame"), {7}, "flame")
    same(t:Search("fir"), nil, "fir")
    assert(t:isFirstKey("fx") and not t:isFirstKey("x"))

    t:AddOneEntry("w", 1, 1)
    t:AddOneEntry("w", 2, 3)
    t:AddOneEntry("w", 3, 3)
    same(t:Search("w"), {2, 3, 1}, "weights")

    t:AddOneEntry("a||b", 5, 1)
    same(t:Search("a"), {5}, "alias a")
    same(t:Search("b"), {5}, "alias b")

    same(t:Search(""), nil, "empty search")
    same(t:SearchStack(""), nil, "empty stack")
    assert(not t:isFirstKey(""))

    t:InitData()
    same(t:Search("fire"), nil, "after InitData")
    assert(not t:isFirstKey("f"))

    t:AddOneEntry("a", 2, 1)
    t:AddOneEntry("ab", 1, 1)
    same(t:SearchStack("abc"), {2, 1}, "stack abc")
    same(t:Search("abc"), nil, "search abc")

    -- "abd" exists below "ab", so "ab" has children but none for "c": the ids gathered still answer.
    t:AddOneEntry("abd", 9, 1)
    same(t:SearchStack("abc"), {2, 1}, "stack at a node without the next child")

    t:InitData()
    t:AddOneEntry("ab", 1, 1)
    t:AddOneEntry("abc", 1, 1)
    same(t:SearchStack("abc"), {1}, "id once")

    -- Code units: a character outside the basic plane takes two levels; case is kept.
    t:AddOneEntry("\240\159\148\165", 4, 1)
    same(t:Search("\240\159\148\165"), {4}, "astral key")
    assert(t:isFirstKey("\240\159\152\128"), "the high surrogate is the first unit")
    t:AddOneEntry("Key", 6, 1)
    same(t:Search("key"), nil, "case-sensitive")

    local own = Zentho.game.EntryWordTool.New()
    same(own:Search("Key"), nil, "a new tree is empty")
    t:InitData()
    return true
end
