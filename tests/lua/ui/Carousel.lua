-- A hero carousel: the script hears which card is centred and jumps to a card.
Carousel = { centred = {} }

function Carousel.Wire(snap, fresh)
    snap.onCenter = function(obj, index)
        Carousel.centred[#Carousel.centred + 1] = obj.name .. ":" .. index
    end
    assert(type(snap.onCenter) == "function")
    assert(snap.centerSpeed == 9 and math.abs(snap.dragDistance - 0.2) < 1e-6)
    snap.centerSpeed = 60
    snap:SetPosByIndex(9) -- clamped to the last card
    fresh.direction = 0
    assert(fresh.direction == 0)
    fresh.centerSpeed = 60
    fresh.onCenter = function(obj, index) Carousel.fresh = index end
    fresh:Initialize()
    fresh:Initialize()
    fresh:ScrollTargetPos(1)
end
