-- A hero's stats drawn as a radar chart, and a picture stretched over a trapezoid.
RadarScreen = {}

function RadarScreen.Fill(chart, pic)
    assert(chart.values == nil and chart.isFill == true)
    chart.values = { 1, 0.5, 1 }
    assert(#chart.values == 3 and chart.values[2] == 0.5)
    chart.isFill = false
    chart.fillPercent = 0.5
    chart.angleOffset = 90
    chart.useStateLine = false
    chart.lineColor = { r = 1, g = 0, b = 0, a = 1 }
    assert(chart.lineColor.g == 0 and chart.lineWidth == 0.5 and math.abs(chart.lineLength - 0.8) < 1e-6)
    chart.lineWidth = 2
    chart.lineLength = 1
    pic.point1 = { x = -10, y = -10, z = 0 }
    pic.point2 = { x = -5, y = 10, z = 0 }
    pic.point3 = { x = 5, y = 10, z = 0 }
    pic.point4 = { x = 10, y = -10, z = 0 }
    assert(pic.point2.x == -5)
end
