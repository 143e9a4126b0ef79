// The avatar service against a loopback web API: image ids, one download for many waiters, bodies that are
// not kept, the circle cut, the signed upload and the picture files.

#include "platform/GalleryUtil.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

#include "engine/core/SceneObject.h"
#include "engine/host/HostActivity.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/Screen.h"
#include "foundation/AndroidUtil.h"
#include "foundation/DesCipher.h"
#include "net/CSWWWMgr.h"
#include "runtime/TimeCtrl.h"
#include "tests/engine/HostileHttpPeer.h"
#include "tests/platform/HallTestSupport.h"

#include <zlib.h>

namespace {

using namespace Zentho::Sys;
using hall_test::Field;
using hall_test::Fields;

// Encodes a picture of one colour, real enough to pass the decoder, for tests that care about size
// or transport and not about content.
std::vector<std::uint8_t> Png(int w, int h, Engine::Color32 c) {
    Engine::Texture t(w, h);
    std::vector<Engine::Color32> px(static_cast<std::size_t>(w) * h, c);
    t.SetPixels32(px);
    return t.EncodeToPNG();
}

// A PNG signature and IHDR chunk (no image data) declaring `w` x `h`.
std::string PngHeader(std::uint32_t w, std::uint32_t h) {
    // PNG stores its numbers with the highest byte first, whatever the order of the machine.
    auto be = [](std::string& s, std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>((v >> shift) & 0xFF));
    };
    std::string chunk = "IHDR";
    be(chunk, w);
    be(chunk, h);
    // The length is given because the literal contains zero bytes, at which a plain C string would
    // end.
    chunk += std::string("\x08\x06\x00\x00\x00", 5);
    std::string out("\x89PNG\r\n\x1a\n", 8);
    // The chunk length counts the data alone, 4 + 4 + 5 = 13 bytes, and not the four letters of
    // the type.
    be(out, 13);
    out += chunk;
    // The checksum covers the type and the data but not the length field. The whole header is 8 +
    // 4 + 17 + 4 = 33 bytes, the figure the oversized-header case expects in its log line.
    be(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), chunk.size())));
    return out;
}

// A JPEG start and a baseline frame header declaring `w` x `h`.
std::string JpegHeader(std::uint16_t w, std::uint16_t h) {
    std::string out("\xFF\xD8\xFF\xC0\x00\x11\x08", 7);
    // A JPEG frame header holds the height before the width, each with the high byte first: 60000
    // is written as EA 60.
    for (std::uint16_t v : {h, w}) {
        out.push_back(static_cast<char>(v >> 8));
        out.push_back(static_cast<char>(v & 0xFF));
    }
    out += std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
    return out;
}

// This is a view without a copy, so the string has to outlive every use of the span.
std::span<const std::uint8_t> BytesOf(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Plays the picture service on a loopback server and drives the gallery component frame by frame.
// The route handlers run on the server's threads while the tests run on their own, so pictureAsks
// and uploads are guarded by the mutex. A test steers the replies through imageUrlFor and
// uploadReply.
class GalleryUtilTest : public hall_test::HallTest {
  protected:
    void Routes(httplib::Server& s) override {
        s.Get("/Picture/getPicture", [this](const httplib::Request& req, httplib::Response& res) {
            std::string id = req.get_param_value("imgid");
            {
                std::lock_guard lock(mutex);
                // The id and the signature are kept together, so one comparison checks both and
                // the list length shows how many requests were made.
                pictureAsks.push_back(id + "|" + req.get_param_value("sign"));
            }
            res.set_header("Connection", "close");
            // This reply carries only the address of the picture; the component fetches the
            // picture itself with a second request, whose target the test chooses.
            res.set_content(R"({"stat":"0","imgurl":")" + imageUrlFor(id) + R"("})", "application/json");
        });
        s.Get(R"(/img/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
            std::string kind = req.matches[1];
            res.set_header("Connection", "close");
            if (kind == "good") {
                auto png = Png(4, 4, {10, 200, 30, 255});
                res.set_content(std::string(png.begin(), png.end()), "image/png");
            } else if (kind == "errorcode") {
                res.set_content(R"({"errorcode":5})", "text/plain");
            } else if (kind == "missing") {
                // The body is a valid picture, so the refusal in this case can come only from the
                // 404 status.
                auto png = Png(4, 4, {1, 2, 3, 255});
                res.status = 404;
                res.set_content(std::string(png.begin(), png.end()), "image/png");
            } else {
                res.set_content("not a picture", "text/plain");
            }
        });
        s.Post("/Picture/newupload", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            uploads.push_back(hall_test::ParseForm(req.body));
            res.set_header("Connection", "close");
            res.set_content(uploadReply, "application/json");
        });
    }
    void SetUp() override {
        HallTest::SetUp();
        // The fake host has to be installed before the component is created and stepped, since
        // starting up sends SetFaceImageSize to it.
        host = Engine::InstallFakeHost();
        Zentho::util::AndroidUtil::ResetForTests();
        LocalConfig::apiUrl = base + "/";
        Zentho::net::CSWWWMgr::md5Key() = "mk";
        imageUrlFor = [this](const std::string&) { return base + "/img/good"; };
        gallery = GalleryUtil::GetInstance();
        // One step gives the component its first frame, so tests begin with a started service; the
        // test of the first GetInstance builds its own to get around this.
        player->Step(0.016);
    }
    void TearDown() override {
        // These limits are static and outlive the fixture, so the values are put back here: an
        // edge of 4096, 8 MiB, 60 seconds and 30 seconds.
        GalleryUtil::maxImageEdge = 4096;
        GalleryUtil::maxImageBytes = std::int64_t{8} << 20;
        GalleryUtil::downloadTimeoutMs = 60000;
        GalleryUtil::postTimeoutMs = 30000;
        Zentho::net::CSWWWMgr::md5Key() = "";
        Zentho::util::TimeCtrl::DisposeClass();
        Engine::HostActivity::SetCurrent(nullptr);
        HallTest::TearDown();
    }
    // Makes a callback that logs the tag, the id and whether a sprite came, such as
    // "a:60000009+sprite" or "x:501-none". The id arrives as a double and is printed as a whole
    // number. The log is held by reference and must outlive the request; the tag is copied.
    GalleryUtil::LuaCallback Recorder(std::vector<std::string>& log, const std::string& tag) {
        return GalleryUtil::LuaCallback([&log, tag](const ObjectArray& a) {
            bool hasSprite = a.size() > 1 && a[1].has_value();
            log.push_back(tag + ":" + std::to_string(static_cast<long long>(std::any_cast<double>(a.at(0)))) +
                          (hasSprite ? "+sprite" : "-none"));
        });
    }

    std::shared_ptr<Engine::FakeHostActivity> host;
    GalleryUtil* gallery = nullptr;
    std::function<std::string(const std::string&)> imageUrlFor;
    std::vector<std::string> pictureAsks;
    std::vector<Fields> uploads;
    std::string uploadReply = R"({"stat":"0","data":"123"})";
};

TEST_F(GalleryUtilTest, StartsBySettingTheFaceSizeOnTheHost) {
    ASSERT_EQ(host->CallCount("SetFaceImageSize"), 1);
    // The argument is compared with its type, so 128 has to be passed as an int32.
    EXPECT_EQ(host->calls()[0].args, Engine::HostArgs{std::int32_t{128}});
    EXPECT_EQ(gallery->stateStr, "设置头像大小");
    EXPECT_TRUE(Engine::SceneObject::Find("GalleryUtil")->persistent());
}

TEST_F(GalleryUtilTest, FaceIdsMapToImageIdsAndTwoWaitersShareOneDownload) {
    std::vector<std::string> log;
    // This id has no picture to download. Its callback is never run, which is why the log below
    // holds only the two entries of a and b.
    EXPECT_EQ(gallery->GetFaceSpriteById(60000005, Recorder(log, "builtin")), nullptr);
    // Face id 60000020 maps to image id 60000009, which is 11 lower. The callbacks, the file name
    // and the request all carry the image id and not the face id.
    EXPECT_EQ(gallery->GetFaceSpriteById(60000020, Recorder(log, "a")), nullptr);
    EXPECT_EQ(gallery->GetFaceSpriteById(60000020, Recorder(log, "b")), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return log.size() == 2; }));
    EXPECT_EQ(log, (std::vector<std::string>{"a:60000009+sprite", "b:60000009+sprite"}));
    {
        // Two waiters but a single recorded request: the second call joined the download already
        // under way.
        std::lock_guard lock(mutex);
        // The constant sign is the MD5 of the empty text (openssl dgst -md5 < /dev/null).
        EXPECT_EQ(pictureAsks, std::vector<std::string>{"60000009|d41d8cd98f00b204e9800998ecf8427e"});
    }
    EXPECT_TRUE(std::filesystem::exists(root / "face" / "60000009.png"));
    EXPECT_TRUE(gallery->loadingFaceList.empty());

    // Found on disk: answered at once, with the same sprite.
    auto spr = gallery->GetFaceSpriteById(60000020, Recorder(log, "c"));
    ASSERT_NE(spr, nullptr);
    // No frame has run since the call, so the callback was made inside it and the sprite was
    // returned as well.
    EXPECT_EQ(log.back(), "c:60000009+sprite");
    EXPECT_EQ(spr->pivot().x, 0);
    // A plain id is its own image id.
    EXPECT_EQ(GalleryUtil::ImageIdOf(123456), 123456);
    // As a face id, 60000010 has no image, although the same number is a valid image id, the one
    // that face 60000021 maps to. The two ranges must not be mixed up.
    EXPECT_EQ(GalleryUtil::ImageIdOf(60000010), std::nullopt);
}

// Requests made in the frame of the first GetInstance, before the component's first frame, are answered.
TEST_F(GalleryUtilTest, RequestsInTheFrameOfTheFirstGetInstanceAreAnswered) {
    // Removes the component that SetUp already started, so that the next GetInstance has to create
    // one that has not yet run a frame.
    Engine::Object::DestroyImmediate(Engine::SceneObject::Find("GalleryUtil"));
    GalleryUtil* fresh = GalleryUtil::GetInstance();
    ASSERT_NE(fresh, nullptr);
    std::vector<std::string> log;
    EXPECT_EQ(fresh->GetFaceSpriteById(60000020, Recorder(log, "a")), nullptr);
    EXPECT_EQ(fresh->GetFaceSpriteById(60000021, Recorder(log, "b")), nullptr);
    // The requests are made before the first step, so they must be held until the component is
    // running and not dropped.
    ASSERT_TRUE(PumpUntil([&] { return log.size() == 2; }));
    // The two pictures download side by side: either may be answered first.
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (std::vector<std::string>{"a:60000009+sprite", "b:60000010+sprite"}));
}

TEST_F(GalleryUtilTest, BodiesThatAreNoPictureAreNotKept) {
    struct Case {
        const char* url;  // relative to the server, or absolute
        int cap;
    };
    // The cases differ in what should stop them: an error body, a 404 status, plain text, a 4x4
    // picture against an edge cap of 2, and an address that is not on the web.
    const Case cases[] = {{"/img/errorcode", 4096},
                          {"/img/missing", 4096},
                          {"/img/text", 4096},
                          {"/img/good", 2},
                          {"file:///etc/hostname", 4096}};
    int id = 500;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        GalleryUtil::maxImageEdge = c.cap;
        std::string u = c.url;
        // Paths starting with a slash are put on the test server; the file address is handed over
        // unchanged.
        imageUrlFor = [this, u](const std::string&) { return u.starts_with("/") ? base + u : u; };
        std::vector<std::string> log;
        // Each case takes a new id, so no earlier result can answer it. Ids this small are their
        // own image ids, so the same number appears in the log and in the file name.
        gallery->GetFaceSpriteById(++id, Recorder(log, "x"));
        ASSERT_TRUE(PumpUntil([&] { return !log.empty(); }));
        EXPECT_EQ(log, std::vector<std::string>{"x:" + std::to_string(id) + "-none"});
        EXPECT_FALSE(std::filesystem::exists(root / "face" / (std::to_string(id) + ".png")));
        // The entry must go even after a failure, or later requests for the id would wait for a
        // download that has ended.
        EXPECT_TRUE(gallery->loadingFaceList.empty());
    }
}

TEST_F(GalleryUtilTest, CircleCutLeavesTheCornersTransparent) {
    // The source is not square and is larger than the result, so the cut has to scale and crop as
    // well as mask.
    Engine::Texture picture(300, 200);
    std::vector<Engine::Color32> px(300 * 200, Engine::Color32{0, 0, 255, 255});
    picture.SetPixels32(px);
    auto cut = GalleryUtil::CircleCut(picture, 128);
    ASSERT_EQ(cut->width(), 128);
    ASSERT_EQ(cut->height(), 128);
    // Besides the four corners, the middle of row 0 is tested: the circle does not reach the top
    // row, so even column 64 is transparent there.
    for (auto [x, y] : {std::pair{0, 0}, {127, 0}, {0, 127}, {127, 127}, {64, 0}})
        EXPECT_EQ(cut->GetPixel32(x, y).a, 0) << x << "," << y;
    auto centre = cut->GetPixel32(64, 64);
    EXPECT_EQ(centre.a, 255);
    EXPECT_EQ(centre.b, 255);
}

// Outside the circle a pixel is transparent with the colour channels of the last pixel sampled before it in
// row order, white before the first: row 0 lies wholly outside, row 1 is sampled at columns 53 to 75.
TEST_F(GalleryUtilTest, CircleCutCornersKeepTheLastSampledColour) {
    Engine::Texture picture(300, 200);
    // Red follows the column and green the row, so neighbouring samples can be told apart. Red
    // stays below 200, green runs from 40 to 139 and blue is 90, so no source pixel can be
    // mistaken for white.
    std::vector<Engine::Color32> px;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            px.push_back(
                {static_cast<std::uint8_t>(x % 200), static_cast<std::uint8_t>(40 + y % 100), 90, 255});
    picture.SetPixels32(px);
    auto cut = GalleryUtil::CircleCut(picture, 128);
    // Leaves out alpha, which is checked on its own, because the point here is the colour hidden
    // under transparent pixels.
    auto rgb = [&](int col, int row) {
        auto c = cut->GetPixel32(col, row);
        return std::vector<int>{c.r, c.g, c.b};
    };
    const std::vector<int> white{255, 255, 255};
    for (int col : {0, 64, 127}) {
        EXPECT_EQ(cut->GetPixel32(col, 0).a, 0) << col;
        EXPECT_EQ(rgb(col, 0), white) << "before the first sample, column " << col;
    }
    // Column 75 is the last one inside the circle on row 1 and column 76 the first one outside, so
    // the pair pins the edge before the colours are compared.
    ASSERT_EQ(cut->GetPixel32(75, 1).a, 255);
    ASSERT_EQ(cut->GetPixel32(76, 1).a, 0);
    const auto last = rgb(75, 1);
    // Were the last sample white, the comparisons below could not tell a carried colour from the
    // starting one.
    ASSERT_NE(last, white);
    EXPECT_EQ(rgb(76, 1), last) << "right of row 1's circle";
    EXPECT_EQ(rgb(127, 1), last);
    EXPECT_EQ(rgb(0, 2), last) << "left of row 2's circle: still row 1's last sample";
    EXPECT_EQ(cut->GetPixel32(0, 2).a, 0);
}

TEST_F(GalleryUtilTest, PickedPictureUploadsWithTheSignedFields) {
    LocalConfig::testPTID = 3;
    LocalConfig::zoneId = "12";
    LocalConfig::roleId = "99";
    // The server time is in milliseconds and nowtime in whole seconds: 1700000000100 is sent as
    // 1700000000, without the last 100.
    Zentho::util::TimeCtrl::Instance().SetServerTime(1700000000100.0);
    std::vector<int> picked;
    // The pick callback is separate from the upload event: it records whether it was given a
    // value, and the test expects exactly one call.
    gallery->SelectFaceImg(
        GalleryUtil::LuaCallback([&](const ObjectArray& a) { picked.push_back(a.at(0).has_value()); }));
    EXPECT_EQ(host->CallCount("OpenGallery"), 1);
    std::vector<std::uint32_t> done;
    CSEventTool::Add("UPLOAD_FACE_COMPLETE", CSEventTool::EventBack([&](const ObjectArray& a) {
                         done.push_back(std::any_cast<std::uint32_t>(a.at(0)));
                     }));
    auto png = Png(40, 30, {9, 9, 9, 255});
    // Stands in for the host's answer to OpenGallery, which arrives as a message carrying the
    // picture in Base64.
    Engine::SceneObject::Find("GalleryUtil")
        ->SendMessage("SetFaceImgFromGalleryStr", std::any(Zentho::util::des::Base64Encode(png)));
    // The flag is already set when the message call returns, before any frame has run.
    EXPECT_TRUE(gallery->uploading);
    ASSERT_TRUE(PumpUntil([&] { return !done.empty(); }));
    EXPECT_EQ(done, std::vector<std::uint32_t>{123});
    EXPECT_EQ(picked, std::vector<int>{1});
    EXPECT_FALSE(gallery->uploading);
    EXPECT_EQ(gallery->faceIdStr, "123");
    // The server thread fills uploads, so the lock is held for the rest of the checks.
    std::lock_guard lock(mutex);
    ASSERT_EQ(uploads.size(), 1u);
    // Keys are compared in the order sent, while the signature is built over the names in sorted
    // order. The data field is sent but is not part of the signed text.
    EXPECT_EQ(hall_test::Keys(uploads[0]),
              (std::vector<std::string>{"data", "ptid", "zid", "roleid", "nowtime", "sign"}));
    EXPECT_EQ(Field(uploads[0], "nowtime"), "1700000000");
    // printf 'nowtime=1700000000&ptid=3&roleid=99&zid=12&key=mk' | openssl dgst -md5
    EXPECT_EQ(Field(uploads[0], "sign"), "073607bd4c90e367af6956439600d2c7");
    auto sent = Zentho::util::des::Base64Decode(Field(uploads[0], "data"));
    Engine::Texture back(1, 1);
    ASSERT_TRUE(back.LoadImage(sent));
    // The 40x30 picture arrives as a 128 square with a transparent corner, so the circle cut
    // happens before the upload.
    EXPECT_EQ(back.width(), 128);
    EXPECT_EQ(back.GetPixel32(0, 0).a, 0);
}

TEST_F(GalleryUtilTest, AnUploadIdThatIsNoUint32FailsTheUpload) {
    // The data has to be a whole number that fits uint32: 4294967296 is one more than the largest,
    // -1 is below zero and 12x has a trailing letter. The last two replies fail earlier, by their
    // stat and by not being JSON.
    for (const char* reply : {R"({"stat":"0","data":"-1"})", R"({"stat":"0","data":"4294967296"})",
                              R"({"stat":"0","data":"12x"})", R"({"stat":"1","data":"5"})", "oops"}) {
        SCOPED_TRACE(reply);
        uploadReply = reply;
        std::size_t before = uploads.size();
        bool raised = false;
        // The id is kept so that the listener can be removed at the end of the round; it refers to
        // raised, which exists for one round only.
        double id = CSEventTool::Add("UPLOAD_FACE_COMPLETE",
                                     CSEventTool::EventBack([&](const ObjectArray&) { raised = true; }));
        gallery->CircleImage_Upload(Png(8, 8, {1, 1, 1, 255}));
        // Both conditions are needed: the first shows that the request reached the server, the
        // second that the component has dealt with the reply.
        ASSERT_TRUE(PumpUntil([&] {
            std::lock_guard lock(mutex);
            return uploads.size() > before && !gallery->uploading;
        }));
        EXPECT_FALSE(raised);
        EXPECT_EQ(gallery->stateStr, "头像上传失败");
        CSEventTool::Remove("UPLOAD_FACE_COMPLETE", id);
    }
    gallery->uploading = false;
    // Starting an upload sets the flag within the call, so an immediate check is enough to show
    // that nothing was started.
    gallery->CircleImage_Upload(std::vector<std::uint8_t>{1, 2, 3});
    EXPECT_FALSE(gallery->uploading) << "bytes that are no picture start nothing";
}

TEST_F(GalleryUtilTest, SignatureEscapesValuesAndPicturesStayUnderTheDataRoot) {
    // The names are put in reverse order and one value has a space, so the expected hash needs
    // both the sorting and the escaping as %20.
    ParamMap m;
    m.Put("b", "1");
    m.Put("a", "x y");
    // printf 'a=x%20y&b=1&key=mk' | openssl dgst -md5
    EXPECT_EQ(gallery->GetArgsSignStr(m), "1a533c6aa1e9847b1d953deea46bec30");

    std::vector<std::pair<bool, std::string>> shots;
    CSEventTool::Add("SCREEN_SHOT_RESULT", CSEventTool::EventBack([&](const ObjectArray& a) {
                         shots.emplace_back(std::any_cast<bool>(a.at(0)),
                                            a.size() > 1 ? std::any_cast<std::string>(a[1]) : "");
                     }));
    // This path begins with the root as text but leaves it through the parent step, so comparing
    // prefixes alone would let it pass. Both refusals are reported within the call, without a
    // frame.
    gallery->ScreenShoot((root / ".." / "elsewhere.png").string());
    gallery->ScreenShoot("/tmp/outside.png");
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_FALSE(shots[0].first);
    EXPECT_FALSE(shots[1].first);
    // The sides differ so that a swap of width and height would show in the saved file.
    Engine::Screen::SetSize(16, 8);
    gallery->ScreenShoot((root / "shot.png").string());
    // A permitted shot is answered after frames have run, unlike the refusals above, so the test
    // has to pump for it.
    ASSERT_TRUE(PumpUntil([&] { return shots.size() == 3; }));
    EXPECT_TRUE(shots[2].first);
    std::ifstream in(root / "shot.png", std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(Engine::Texture::ImageSize(bytes), (std::pair<int, int>{16, 8}));

    std::vector<std::string> saved;
    auto photo = Engine::Texture::Create(6, 6);
    gallery->SaveGamePhotograhImg(
        photo, [&](const std::string& path, const std::string& err) { saved.push_back(path + "|" + err); });
    ASSERT_EQ(saved.size(), 1u);
    std::string path = (root / "gamePhotograhImg" / "savePhotograhImg.jpg").string();
    // On success the callback gets the path and an empty error, so nothing follows the bar.
    EXPECT_EQ(saved[0], path + "|");
    std::ifstream jpg(path, std::ios::binary);
    std::vector<std::uint8_t> jb((std::istreambuf_iterator<char>(jpg)), std::istreambuf_iterator<char>());
    ASSERT_GE(jb.size(), 2u);
    // FF D8 are the first bytes of a JPEG, so the contents match the extension and not just the
    // name.
    EXPECT_EQ(jb[0], 0xFF);
    EXPECT_EQ(jb[1], 0xD8);
    // Without a picture the callback is not called at all, not even with an error.
    gallery->SaveGamePhotograhImg(nullptr,
                                  [&](const std::string&, const std::string&) { saved.push_back("x"); });
    EXPECT_EQ(saved.size(), 1u);
}

TEST_F(GalleryUtilTest, HttpPostSendsUtf8WithItsByteCount) {
    std::string got;
    answers["<absent>"] = [&](const Fields& f) {
        got = Field(f, "t");
        return std::string("好的");
    };
    // The body has 7 characters but 9 bytes, because the Chinese character takes three in UTF-8. A
    // length counted in characters would cut off the end of the form.
    std::string reply = GalleryUtil::HttpPost(base + "/", "t=你&x=1");
    EXPECT_EQ(reply, "好的");
    EXPECT_EQ(got, "你");
    // A connection that cannot be made is reported by a throw, so an empty string is not used as
    // the error sign.
    EXPECT_THROW(GalleryUtil::HttpPost("http://127.0.0.1:1/", "a=1"), std::runtime_error);
}

TEST_F(GalleryUtilTest, TheEdgeCapHoldsOnEachSide) {
    // The cap includes 4096 itself and applies to each side, not to the area: 4097x1 is refused
    // although it has far fewer pixels than the accepted 4096x4096.
    struct Case {
        std::uint32_t w, h;
        bool kept;
    } cases[] = {{4096, 4096, true}, {4097, 1, false}, {1, 4097, false}, {4097, 4097, false}, {1, 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const std::string header = PngHeader(c.w, c.h);
        // First makes sure the header is readable, so that a refusal below is about the size.
        // Headers alone are enough here, which means PictureRefusal decides without decoding image
        // data.
        ASSERT_EQ(Engine::Texture::ImageSize(BytesOf(header)),
                  (std::pair<int, int>{static_cast<int>(c.w), static_cast<int>(c.h)}));
        const auto refusal = GalleryUtil::PictureRefusal(BytesOf(header));
        EXPECT_EQ(!refusal, c.kept);
        if (refusal) {
            EXPECT_EQ(*refusal, std::to_string(c.w) + "x" + std::to_string(c.h) + " over the cap");
        }
    }
}

TEST_F(GalleryUtilTest, HostilePictureBodiesAreAnsweredOnceAndLoggedWithTheirReason) {
    GalleryUtil::maxImageBytes = 4096;
    GalleryUtil::downloadTimeoutMs = 300;
    const auto good = Png(8, 8, {9, 9, 9, 255});
    const std::string png(good.begin(), good.end());
    // Both helpers send the body followed by filler bytes, 8192 in total against a cap of 4096.
    // This one announces the full length, so the excess is known from the header; the other sends
    // no length, so it shows only as bytes arrive.
    auto withLength = [](std::string body, std::int64_t filler) {
        testpeer::Reply r;
        r.head += "Content-Length: " + std::to_string(body.size() + filler) + "\r\n";
        r.body = std::move(body);
        r.filler = filler;
        return r;
    };
    auto unannounced = [](std::string body, std::int64_t filler) {
        testpeer::Reply r;
        r.body = std::move(body);
        r.filler = filler;
        return r;
    };
    // The expected line reports the 302 itself, so the redirect must not be followed to its
    // target.
    testpeer::Reply redirect;
    redirect.head =
        "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:9/elsewhere.png\r\nContent-Length: 0\r\n";
    testpeer::Reply headerFlood;
    headerFlood.head += "X-Flood: " + std::string(256 * 1024, 'a') + "\r\n";  // past the header line cap
    headerFlood.body = png;
    // The reply never ends, and its pause of 1000 ms is longer than the 300 ms allowed, so the
    // deadline is what stops it.
    testpeer::Reply drip;
    drip.endless = true;
    drip.dripBytes = 2;
    drip.dripEveryMs = 1000;
    // The line is the part of the log that tells the reasons apart. The errorcode body is 15 bytes
    // plus 1048576 spaces, 1048591 in all, under a cap raised to 2 MiB so that its content and not
    // its size decides. The 4096 square passes the edge cap on its header and fails only in
    // decoding.
    struct Case {
        const char* name;
        testpeer::Reply reply;
        std::int64_t cap;
        std::string line;
    } cases[] = {
        {"twice the cap, announced", withLength(png, 8192 - png.size()), 4096, "(over 4096 bytes"},
        {"twice the cap, unannounced", unannounced(png, 8192 - png.size()), 4096, "(over 4096 bytes"},
        {"a drip", drip, 4096, "download timed out after 300 ms"},
        {"a redirect", redirect, 4096, "avatar picture download failed (HTTP 302, 0 bytes), url: "},
        {"a header flood", headerFlood, 4096, "avatar picture download failed ("},
        {"an errorcode body of a MiB", testpeer::Ok(R"({"errorcode":5})" + std::string(1 << 20, ' ')),
         2 << 20, "(1048591 bytes)===url:==="},
        {"empty", testpeer::Ok(""), 4096, "(empty, 0 bytes)"},
        {"HTML", testpeer::Ok("<html>no</html>"), 4096, "(not PNG/JPEG, 15 bytes)"},
        {"truncated PNG", testpeer::Ok(png.substr(0, png.size() / 2)), 4096, "(decode failed, "},
        {"huge PNG header", testpeer::Ok(PngHeader(100000, 100000)), 4096,
         "(100000x100000 over the cap, 33 bytes)"},
        {"too wide PNG header", testpeer::Ok(PngHeader(4097, 1)), 4096, "(4097x1 over the cap"},
        {"4096 square over a tiny IDAT",
         testpeer::Ok(PngHeader(4096, 4096) + std::string("\0\0\0\x34IDAT", 8) + std::string(56, '\x01')),
         4096, "(decode failed, "},
        {"huge JPEG frame", testpeer::Ok(JpegHeader(60000, 60000)), 4096, "(60000x60000 over the cap"},
        {"PNG signature then garbage", testpeer::Ok(std::string("\x89PNG\r\n\x1a\n", 8) + "garbage!"), 4096,
         "(not PNG/JPEG, 16 bytes)"},
    };
    // Ids run from 901 in the order of the cases, so the drip, in third place, gets 903. The retry
    // after the loop asks for that number, so it has to follow if cases are moved or added before
    // the drip.
    int id = 900;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GalleryUtil::maxImageBytes = c.cap;
        // Only the drip meets the short deadline: a MiB over loopback on a busy machine may take longer.
        GalleryUtil::downloadTimeoutMs = c.reply.dripEveryMs > 0 ? 300 : 600000;
        // The peer lives for one round and answers each request with the reply of the current
        // case.
        testpeer::HostileHttpPeer peer([&](const std::string&) { return c.reply; });
        const std::string url = peer.Url("/pic");
        imageUrlFor = [url](const std::string&) { return url; };
        {
            std::lock_guard lock(mutex);
            logLines.clear();
        }
        std::vector<std::string> log;
        gallery->GetFaceSpriteById(++id, Recorder(log, "x"));
        ASSERT_TRUE(PumpUntil([&] { return !log.empty(); }));
        // A few more frames give a second callback the chance to appear, so the comparison below
        // also proves that the waiter was answered once.
        for (int i = 0; i < 5; ++i) player->Step(0.016);
        EXPECT_EQ(log, std::vector<std::string>{"x:" + std::to_string(id) + "-none"});
        EXPECT_FALSE(std::filesystem::exists(root / "face" / (std::to_string(id) + ".png")));
        EXPECT_TRUE(gallery->loadingFaceList.empty());
        EXPECT_TRUE(Logged(c.line));
        std::lock_guard lock(mutex);
        int naming = 0;  // one line tells why, naming the picture's address
        for (const auto& l : logLines) {
            // Keeps the log lines short even when the reply was large, so a body must not be
            // copied into them.
            EXPECT_LT(l.size(), 1024u);
            naming += l.find(url) != std::string::npos;
        }
        EXPECT_EQ(naming, 1);
    }
    // The id that timed out can be asked for again.
    GalleryUtil::maxImageBytes = 4096;
    imageUrlFor = [this](const std::string&) { return base + "/img/good"; };
    std::vector<std::string> log;
    // The picture arrives this time, so the timeout left neither a loading entry nor a lasting
    // failure behind for this id.
    gallery->GetFaceSpriteById(903, Recorder(log, "again"));
    ASSERT_TRUE(PumpUntil([&] { return !log.empty(); }));
    EXPECT_EQ(log, std::vector<std::string>{"again:903+sprite"});
}

// The picture's address comes from the picture API: a 3 MB one is quoted in its line, not written whole.
TEST_F(GalleryUtilTest, AHugePictureAddressIsQuotedInItsLine) {
    GalleryUtil::downloadTimeoutMs = 5000;
    testpeer::Reply notFound;
    notFound.head = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n";
    testpeer::HostileHttpPeer peer([&](const std::string&) { return notFound; });
    // The address grows by 3 << 20 = 3145728 letters, far beyond the 1024 characters allowed per
    // log line.
    const std::string url = peer.Url("/pic?") + std::string(3 << 20, 'a');
    imageUrlFor = [url](const std::string&) { return url; };
    {
        std::lock_guard lock(mutex);
        logLines.clear();
    }
    std::vector<std::string> log;
    gallery->GetFaceSpriteById(650, Recorder(log, "x"));
    ASSERT_TRUE(PumpUntil([&] { return !log.empty(); }));
    EXPECT_EQ(log, std::vector<std::string>{"x:650-none"});
    std::lock_guard lock(mutex);
    int naming = 0;
    for (const auto& l : logLines) {
        EXPECT_LT(l.size(), 1024u);
        // The full address cannot appear in a short line, so the line is recognised by the
        // address's byte count, which it gives in brackets.
        naming += l.find("(" + std::to_string(url.size()) + " bytes)") != std::string::npos;
    }
    EXPECT_EQ(naming, 1);
}

// The request for the picture's address fails: one line with the reason, the bytes and the address asked.
TEST_F(GalleryUtilTest, AFailedAddressRequestIsLoggedWithItsReasonBytesAndUrl) {
    GalleryUtil::downloadTimeoutMs = 600000;  // no case here is about the deadline
    testpeer::Reply serverError;
    serverError.head = "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 4\r\n";
    serverError.body = "oops";
    testpeer::Reply redirect;
    redirect.head = "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:9/\r\nContent-Length: 0\r\n";
    testpeer::Reply headerFlood;
    headerFlood.head += "X-Flood: " + std::string(256 * 1024, 'a') + "\r\n";  // past the header line cap
    struct Case {
        const char* name;
        testpeer::Reply reply;
        const char* reason;
    } cases[] = {
        {"a server error", serverError, "(HTTP 500, 4 bytes)"},
        {"a redirect", redirect, "(HTTP 302, 0 bytes)"},
        {"a header flood", headerFlood, " bytes), url: "},
    };
    int id = 700;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testpeer::HostileHttpPeer peer([&](const std::string&) { return c.reply; });
        // Points the first request, the one asking for the address, at the peer. The failure
        // therefore comes before any picture download, and imageUrlFor plays no part.
        gallery->phpPath_getPicture = peer.Url("/Picture/getPicture?");
        {
            std::lock_guard lock(mutex);
            logLines.clear();
        }
        std::vector<std::string> log;
        gallery->GetFaceSpriteById(++id, Recorder(log, "x"));
        ASSERT_TRUE(PumpUntil([&] { return !log.empty(); }));
        EXPECT_EQ(log, std::vector<std::string>{"x:" + std::to_string(id) + "-none"});
        std::lock_guard lock(mutex);
        int naming = 0;
        for (const auto& l : logLines) {
            // Lines about other things are skipped. The match ends after the id, so whatever
            // follows it in the address does not matter.
            if (l.find("url: " + peer.Url("/Picture/getPicture?imgid=" + std::to_string(id))) ==
                std::string::npos)
                continue;
            ++naming;
            // The wording differs from that of a failed picture download, so the log shows which
            // of the two requests went wrong.
            EXPECT_NE(l.find("avatar address request failed ("), std::string::npos) << l;
            // For the header flood only the end of the bracket is compared, which leaves the
            // status and the byte count open.
            EXPECT_NE(l.find(c.reason), std::string::npos) << l;
        }
        EXPECT_EQ(naming, 1);
    }
}

TEST_F(GalleryUtilTest, OutOfRangeFaceIdsAreAnsweredAtOnceWithOneLine) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // 1e16 is a finite number beyond the accepted range; NaN and the infinities have no integer
    // value at all and must be refused before any conversion.
    for (double faceId : {1e16, -1e16, nan, inf, -inf}) {
        SCOPED_TRACE(faceId);
        {
            std::lock_guard lock(mutex);
            logLines.clear();
        }
        std::vector<ObjectArray> answers;
        auto cb = GalleryUtil::LuaCallback([&](const ObjectArray& a) { answers.push_back(a); });
        EXPECT_EQ(gallery->GetFaceSpriteById(faceId, cb), nullptr);
        // No frame has run, so the callback was made inside the call; a fatal check because
        // answers[0] is read next.
        ASSERT_EQ(answers.size(), 1u);
        const double given = std::any_cast<double>(answers[0].at(0));
        // NaN is not equal to itself, so the echoed id needs the second test in that case.
        EXPECT_TRUE(given == faceId || (std::isnan(given) && std::isnan(faceId)));
        EXPECT_FALSE(answers[0].size() > 1 && answers[0][1].has_value());
        std::lock_guard lock(mutex);
        int lines = 0;
        for (const auto& l : logLines) lines += l.find("face id out of range: ") != std::string::npos;
        EXPECT_EQ(lines, 1);
    }
    // The built-in faces stay silent.
    std::vector<ObjectArray> answers;
    for (double builtin : {60000000.0, 60000010.0}) {
        EXPECT_EQ(gallery->GetFaceSpriteById(
                      builtin, GalleryUtil::LuaCallback([&](const ObjectArray& a) { answers.push_back(a); })),
                  nullptr);
    }
    EXPECT_TRUE(answers.empty());
    // Both built-in ids begin with a 6, so this one search would find a refusal of either.
    EXPECT_FALSE(Logged("face id out of range: 6"));
}

TEST_F(GalleryUtilTest, HttpPostThrowsNamingTheBoundItPassed) {
    GalleryUtil::postTimeoutMs = 300;
    // The cap is a process-wide setting reached by reference, so it is saved here and put back at
    // the end for the tests that follow.
    const std::int64_t savedCap = Engine::HttpClientSettings::maxReplyBytes();
    Engine::HttpClientSettings::maxReplyBytes() = 4096;
    testpeer::Reply drip;
    drip.endless = true;
    drip.dripBytes = 20;
    drip.dripEveryMs = 1000;
    // The filler of 8192 bytes is twice the cap and comes without an announced length, so it has
    // to be noticed while reading.
    testpeer::Reply big;
    big.filler = 8192;
    struct Case {
        const char* name;
        testpeer::Reply reply;
        // The expected text comes from the engine's own message functions, so the test follows
        // their wording and checks only that the right bound and number are named.
        std::string bound;
    } cases[] = {{"a drip", drip, Engine::DeadlineError(300)},
                 {"twice the cap", big, Engine::OverCapError(4096)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GalleryUtil::postTimeoutMs = c.reply.dripEveryMs > 0 ? 300 : 600000;  // short only where it is tested
        testpeer::HostileHttpPeer peer([&](const std::string&) { return c.reply; });
        try {
            GalleryUtil::HttpPost(peer.Url("/"), "a=1");
            // Reached only when the post returned normally, which would mean the bound was not
            // applied.
            ADD_FAILURE() << "no throw";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.bound), std::string::npos) << e.what();
        }
    }
    Engine::HttpClientSettings::maxReplyBytes() = savedCap;
}

}  // namespace
