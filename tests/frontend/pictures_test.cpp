// The interface's pictures: read from the content's index into one atlas, and drawn in place of plain colours.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/content/content.hpp"
#include "platform/render/camera.hpp"
#include "platform/ui/layout_rect.hpp"
#include "platform/ui/widgets.hpp"
#include "support/recorder.hpp"
#include "windowed/image_file.hpp"
#include "windowed/pictures.hpp"
#include "windowed/scene_view.hpp"

using testing_support::TempDir;
using testing_support::writeFile;

namespace {

// Writes an opaque picture whose green and blue are 255 throughout. Only red, the first of each
// pixel's four bytes, differs between pictures, so one byte is enough to recognise a picture in
// the atlas.
void writePicture(const std::string& file, int w, int h, uint8_t red) {
    windowed::RgbaImage image;
    image.width = w;
    image.height = h;
    image.pixels.assign(static_cast<size_t>(w) * h * 4, 255);
    for (size_t i = 0; i < image.pixels.size(); i += 4) image.pixels[i] = red;
    std::string error;
    ASSERT_TRUE(windowed::writeImage(file, image, error)) << error;
}

}  // namespace

TEST(Pictures, TheIndexIsPackedIntoOneAtlasAndBrokenEntriesAreLeftOut) {
    TempDir root;
    // The picture files are written below this directory, so it has to exist first.
    std::filesystem::create_directories(root.file("art/png"));
    writePicture(root.file("art/png/panel.png"), 64, 32, 10);
    writePicture(root.file("art/png/coin.png"), 16, 16, 200);
    writeFile(root.file("art/png/broken.png"), "not a png");
    writeFile(root.file("art/pictures.json"), R"({"pictures": {
      "panel": {"file": "png/panel.png", "border": 100},
      "coin": {"file": "png/coin.png"},
      "broken": {"file": "png/broken.png"},
      "nameless": {}}})");
    windowed::PictureAtlas atlas(root.path());
    // An unreadable file, an entry without a file and a name not in the index all end the same
    // way, as null, and none of them stops the good entries from loading.
    EXPECT_EQ(atlas.find("broken"), nullptr);
    EXPECT_EQ(atlas.find("nameless"), nullptr);
    EXPECT_EQ(atlas.find("missing"), nullptr);
    const windowed::Picture* panel = atlas.find("panel");
    const windowed::Picture* coin = atlas.find("coin");
    ASSERT_TRUE(panel && coin);
    // The index asks for 100, but the picture is 64 × 32, so the border is cut to 32 / 2 = 16.
    EXPECT_FLOAT_EQ(panel->border, 16);  // at most half the picture's smaller side
    // Coordinates are fractions of the atlas, so multiplying by its size gives the picture's width
    // in pixels.
    EXPECT_FLOAT_EQ((panel->u1 - panel->u0) * windowed::PictureAtlas::kSize, 64);
    // The pictures do not overlap, and their pixels are where their coordinates say.
    EXPECT_TRUE(coin->u0 >= panel->u1 || panel->u0 >= coin->u1 || coin->v0 >= panel->v1 || panel->v0 >= coin->v1);
    // Reads the red byte one pixel in from the picture's corner. The step inside keeps the sample
    // on the picture even if turning the fraction back into a pixel rounds down.
    auto red = [&](const windowed::Picture& p) {
        int x = static_cast<int>(p.u0 * windowed::PictureAtlas::kSize) + 1;
        int y = static_cast<int>(p.v0 * windowed::PictureAtlas::kSize) + 1;
        return atlas.pixels()[(static_cast<size_t>(y) * windowed::PictureAtlas::kSize + x) * 4];
    };
    EXPECT_EQ(red(*panel), 10);
    EXPECT_EQ(red(*coin), 200);

    // Without an index every sprite stays a plain colour.
    TempDir bare;
    EXPECT_TRUE(windowed::PictureAtlas(bare.path()).empty());
}

TEST(Pictures, AnImageWithAPictureIsDrawnWithItTintedByItsOwnColourAndIconsLoseTheirNames) {
    TempDir root;
    std::filesystem::create_directories(root.file("art/png"));
    writePicture(root.file("art/png/icon_map.png"), 8, 8, 0);
    writeFile(root.file("art/pictures.json"), R"({"pictures": {"icon_map": {"file": "png/icon_map.png"}}})");
    testing_support::WorldFixture f;
    // The root must be set before the screen is gathered, since the index is looked up below it.
    f.world->service<dw::Content>().setRoot(root.path());
    f.world->device().setResolution(1080, 1920, false);
    dw::Object& canvas = f.world->createObject("Canvas");
    canvas.addComponent<dw::Canvas>();
    auto icon = [&](const char* name, const char* sprite) {
        dw::Object& o = f.world->createObject(name, &canvas.transform());
        o.addComponent<dw::LayoutRect>();
        auto& image = o.addComponent<dw::Image>();
        image.sprite.name = sprite;
        // The colour is not white, so the check below can tell that the picture's tint is the
        // image's own colour.
        image.color = {1, 0.5f, 1, 1};
    };
    icon("map", "icon_map");
    icon("settings", "icon_settings");  // no picture
    f.frames(1);
    windowed::UiView v;
    windowed::gatherScreen(*f.world, v);
    // The two images come in the order they were created, map first. The view may hold more, as
    // the name drawn for the icon without a picture is an item too.
    ASSERT_GE(v.items.size(), 2u);
    ASSERT_NE(v.items[0].picture, nullptr);
    EXPECT_EQ(v.items[0].color, (dw::Color{1, 0.5f, 1, 1}));
    EXPECT_EQ(v.items[1].picture, nullptr);
    std::vector<std::string> texts;
    for (auto& i : v.items)
        if (i.kind == windowed::UiItem::Kind::text) texts.push_back(i.text);
    // Only the icon without a picture is labelled; a picture speaks for itself.
    EXPECT_EQ(texts, std::vector<std::string>{"settings"});
}
