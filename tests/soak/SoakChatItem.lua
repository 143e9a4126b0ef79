-- One line of the soak's chat list: the list's hooks keep its data index here.
SoakChatItem = {}
SoakChatItem.__index = SoakChatItem

function SoakChatItem.New()
    return setmetatable({}, SoakChatItem)
end

return SoakChatItem
