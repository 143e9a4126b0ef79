-- The avatar service's Lua surface through the real host: the test program put "/face/777.png" under the
-- data root and gives the script `FakeHost` (see ChannelFacade.lua).
GalleryFace = {}

function GalleryFace.Run()
    local g = GalleryUtil.GetInstance()
    assert(g ~= nil and g == GalleryUtil.GetInstance())
    g:SetFaceImageSize()

    local got = {}
    assert(g:GetFaceSpriteById(60000003, function() got[#got + 1] = "builtin" end) == nil)
    local spr = g:GetFaceSpriteById(777, function(id, s) got[#got + 1] = { id, s } end)
    assert(spr ~= nil and spr.texture ~= nil, "a cached avatar answers at once")
    assert(#got == 1 and got[1][1] == 777 and got[1][2] == spr)

    -- printf 'a=x%20y&b=1&key=mk' | openssl dgst -md5
    assert(g:GetArgsSignStr({ b = "1", a = "x y" }) == "1a533c6aa1e9847b1d953deea46bec30")

    FakeHost.clear()
    g:SelectFaceImg(function() end)
    g:SaveImgToGallery("pic.png")
    local opened, saved = 0, nil
    for _, c in ipairs(FakeHost.calls()) do
        if c[1] == "OpenGallery" then opened = opened + 1 end
        if c[1] == "saveImgToGallery" then saved = c[2] end
    end
    assert(opened == 1 and saved == "pic.png")
    g:SaveImageToPhotosAlbumCallBack("0")

    local shot
    local id = CSEventTool.Add("SCREEN_SHOT_RESULT", function(ok, msg) shot = { ok, msg } end)
    g:ScreenShoot("/outside/of/the/root.png")
    assert(shot and shot[1] == false and shot[2]:find("outside"))
    CSEventTool.Remove("SCREEN_SHOT_RESULT", id)

    local cb = GalleryUtil.SaveGamePhotograhImgCallBack(function(path, err) got.photo = path end)
    g:SaveGamePhotograhImg(nil, cb)
    assert(got.photo == nil, "no texture: nothing happens")
    assert(not pcall(GalleryUtil.HttpPost, "http://127.0.0.1:1/", "a=1"), "a failed post raises")
    assert(not pcall(g.GetFaceSpriteById, g), "a missing face id is an error")
    GalleryFace.done = true
end

return GalleryFace
