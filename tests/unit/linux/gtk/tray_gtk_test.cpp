// The tray icon's pixels as panels read them (IconPixmap): ARGB in network
// byte order, the rows packed, from GdkPixbuf's RGB or RGBA rows with
// padding at their ends.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "linux/gtk/tray_gtk.hpp"

namespace {

using shell::iconPixmap;

TEST(TrayPixmap, RgbaRowsBecomeArgbWithoutTheirPadding) {
  // 2 x 2, each row padded to 12 bytes (0xee: padding).
  const std::vector<std::uint8_t> rgba = {
      0x10, 0x20, 0x30, 0x40, 0x11, 0x21, 0x31, 0x41, 0xee, 0xee, 0xee, 0xee,
      0x12, 0x22, 0x32, 0x00, 0x13, 0x23, 0x33, 0xff, 0xee, 0xee, 0xee, 0xee,
  };
  const auto pixmap = iconPixmap(rgba.data(), 2, 2, 12, 4);
  EXPECT_EQ(pixmap.width, 2);
  EXPECT_EQ(pixmap.height, 2);
  EXPECT_EQ(pixmap.argb, (std::vector<std::uint8_t>{0x40, 0x10, 0x20, 0x30, 0x41, 0x11, 0x21, 0x31,  //
                                                    0x00, 0x12, 0x22, 0x32, 0xff, 0x13, 0x23, 0x33}));
}

TEST(TrayPixmap, RgbIsOpaque) {
  const std::vector<std::uint8_t> rgb = {0x10, 0x20, 0x30, 0x11, 0x21, 0x31, 0xee, 0xee};
  EXPECT_EQ(iconPixmap(rgb.data(), 2, 1, 8, 3).argb,
            (std::vector<std::uint8_t>{0xff, 0x10, 0x20, 0x30, 0xff, 0x11, 0x21, 0x31}));
}

TEST(TrayPixmap, NothingFromWhatIsNoImage) {
  const std::vector<std::uint8_t> bytes(64, 0x7f);
  struct Case {
    const char* what;
    const std::uint8_t* pixels;
    int width, height, rowstride, channels;
  };
  const Case cases[] = {
      {"no pixels", nullptr, 2, 2, 8, 4},
      {"no width", bytes.data(), 0, 2, 8, 4},
      {"no height", bytes.data(), 2, 0, 8, 4},
      {"rows shorter than their pixels", bytes.data(), 2, 2, 7, 4},
      {"grey and alpha", bytes.data(), 2, 2, 8, 2},
  };
  for (const Case& c : cases) {
    const auto pixmap = iconPixmap(c.pixels, c.width, c.height, c.rowstride, c.channels);
    EXPECT_TRUE(pixmap.argb.empty()) << c.what;
    EXPECT_EQ(pixmap.width, 0) << c.what;
  }
}

}  // namespace
