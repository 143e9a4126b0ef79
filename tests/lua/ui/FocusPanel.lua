-- A class whose OnFocus is added only after the first focus message.
FocusPanel = {}
function FocusPanel.New()
    local o = {}
    FocusPanel.last = o
    return o
end
return FocusPanel
