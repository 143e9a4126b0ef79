-- A chat screen over the paged chat list: the factory copies the item template under the content, the
-- hooks record which data indexes were initialised and dropped, and dropped items are hidden and destroyed.
ChatScreen = {}

function ChatScreen.Init(layout, template)
    local s = { layout = layout, inited = {}, dropped = {} }
    layout.onWillCreateItem = function(trans, index)
        local go = Zentho.util.GameObjectUtil.Instantiate(template, trans, false)
        go.name = "msg" .. index
        go:SetActive(true)
        return go:GetComponent("ZenthoBind.LuaBehaviour")
    end
    layout.onInitializeItem = function(item, index)
        item.index = index
        s.inited[#s.inited + 1] = index
    end
    layout.onWillDestroyItem = function(item, index)
        s.dropped[#s.dropped + 1] = index
        item.gameObject:SetActive(false)
        Engine.Object.Destroy(item.gameObject)
    end
    ChatScreen.s = s
    return s
end

-- The shown window as "first..last" (data indexes), from the layout's own answers.
function ChatScreen.Window()
    local l = ChatScreen.s.layout
    if l:GetEndRealIndex() == 0 then return "empty" end
    return (l:GetStartRealIndex() - 1) .. ".." .. (l:GetEndRealIndex() - 1)
end

function ChatScreen.Reset()
    ChatScreen.s.inited = {}
    ChatScreen.s.dropped = {}
end

return ChatScreen
