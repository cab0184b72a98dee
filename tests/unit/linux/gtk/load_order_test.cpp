// Which library WebKit's processes get preloaded: the voice's path as this
// process loaded it, and nothing whenever that could go wrong.
#include "linux/gtk/load_order.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace pocorin;

namespace {

using linux::gtk::kWebKitVoice;
using linux::gtk::preloadFirst;

const std::vector<std::string> kLoaded = {
    "/lib/x86_64-linux-gnu/libevdev.so.2",
    "/lib/x86_64-linux-gnu/libflite_cmu_time_awb.so.1",
    "/lib/x86_64-linux-gnu/libflite.so.1",
};

TEST(LoadOrder, TheVoiceAsThisProcessLoadedIt) {
  EXPECT_EQ(preloadFirst(kLoaded, kWebKitVoice, nullptr), "/lib/x86_64-linux-gnu/libflite_cmu_time_awb.so.1");
  // An empty LD_PRELOAD is no choice of the user's.
  EXPECT_EQ(preloadFirst(kLoaded, kWebKitVoice, ""), "/lib/x86_64-linux-gnu/libflite_cmu_time_awb.so.1");
}

TEST(LoadOrder, NothingWhereItCouldGoWrong) {
  struct Case {
    const char* what;
    std::vector<std::string> loaded;
    const char* current;
  };
  const Case cases[] = {
      {"the user's own LD_PRELOAD stands", kLoaded, "/opt/lib/libmine.so"},
      {"a WebKit without the voice", {"/lib/libevdev.so.2", "/lib/libwebkit2gtk-4.1.so.0"}, nullptr},
      // Only the file name counts, and only from its start.
      {"the name in a folder's name", {"/opt/libflite_cmu_time_awb.so/libother.so.1"}, nullptr},
      {"the name inside a file name", {"/lib/libxlibflite_cmu_time_awb.so.1"}, nullptr},
      {"another voice of the same engine", {"/lib/libflite_cmu_us_kal.so.1"}, nullptr},
      // LD_PRELOAD splits its list at spaces and colons: such a path would
      // preload pieces of it.
      {"a path with a space", {"/opt/my libs/libflite_cmu_time_awb.so.1"}, nullptr},
      {"a path with a colon", {"/opt/a:b/libflite_cmu_time_awb.so.1"}, nullptr},
      {"a relative path", {"libflite_cmu_time_awb.so.1"}, nullptr},
      {"nothing loaded", {}, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(preloadFirst(c.loaded, kWebKitVoice, c.current), std::nullopt) << c.what;
  }
}

TEST(LoadOrder, ThisProcessListsWhatItLoaded) {
  // The test links the C++ runtime dynamically, by an absolute path.
  const auto found = preloadFirst(linux::gtk::loadedObjects(), "libstdc++.so", nullptr);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->front(), '/');
}

}  // namespace
