-- One entry of the chat list: the layout's hooks write its data index here.
ChatItem = {}
ChatItem.__index = ChatItem

function ChatItem.New()
    return setmetatable({}, ChatItem)
end

return ChatItem
