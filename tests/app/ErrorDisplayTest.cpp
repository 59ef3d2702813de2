#include "app/ErrorDisplay.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "AppTestSupport.h"
#include "core/StoredTexts.h"

namespace pivrel::app {
namespace {

TEST(ExceptionDisplay, AppendsAPeriodOnlyAfterCharactersThatSortAfterIt) {
  struct Case {
    const char* message;
    const char* shown;
  };
  const Case cases[] = {
      {"abc", "abc."},
      {"abc.", "abc."},
      {"abc!", "abc!"},
      {"abc ", "abc "},
      {"abc-", "abc-"},  // 0x2D, below "."
      {"abc/", "abc/."},  // 0x2F, just after "."
      {"x'", "x'"},
      {"Joy 03", "Joy 03."},
      {"isn\u00B4t", "isn\u00B4t."},  // a non-ASCII last character sorts after "."
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(WithFinalPeriod(c.message), c.shown);
  }
}

TEST(ExceptionDisplay, TitleIsTheExecutableNameWithLaterCharactersLowerCased) {
  struct Case {
    const char* path;
    const char* title;
  };
  const Case cases[] = {
      {"/usr/bin/pivrel", "pivrel"},
      {"pivrel", "pivrel"},
      {"/opt/Pivrel/PIVREL", "Pivrel"},
      {"./build/Project1.exe", "Project1"},
      {"/home/u/My.Relay.bin", "My.relay"},  // only the last extension goes
      {"/usr/bin/\u00C9CRAN", "\u00C9cran"},
      {"/usr/bin/", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ApplicationTitle(c.path), c.title);
  }
}

TEST(ExceptionDisplay, ShowsTheMessageUnderTheTitleAndAnUnknownErrorEmpty) {
  struct Case {
    const char* name;
    std::function<void()> fail;
    const char* text;
  };
  const Case cases[] = {
      {"runtime_error", [] { throw std::runtime_error("Out of paper"); }, "Out of paper."},
      // Ends in "'" (0x27), which sorts before ".".
      {"settings failure", [] { throw std::runtime_error("Invalid data type for 'Sound'"); },
       "Invalid data type for 'Sound'"},
      {"conversion error", [] { throw core::ConvertError("zz"); }, "'zz' is not a valid integer value."},
      {"not a std::exception", [] { throw 42; }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::RecordingBoxes boxes;
    ExceptionDisplay display(boxes, "pivrel");
    display.Guard(c.fail);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].caption, "pivrel");
    EXPECT_EQ(boxes.shown[0].text, c.text);
  }
}

TEST(ExceptionDisplay, RelayErrorBoxIsCaptionedPivrel) {
  testing::RecordingBoxes boxes;
  ErrorBoxOnScreen errors(boxes);
  errors.ShowError("This key isn\u00B4t supported yet !");
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].caption, "Pivrel");
  EXPECT_EQ(boxes.shown[0].text, "This key isn\u00B4t supported yet !");  // no period rule here
}

}  // namespace
}  // namespace pivrel::app
