// The image a write would take from the form, made without touching the form: no entry clamped or
// turned red, the line buffer as it was.
#include "config/ImagePreview.h"

#include "config/GenerateCommand.h"
#include "config/HexReader.h"
#include "support/FakeControls.h"

#include <gtest/gtest.h>

namespace vardel {
namespace {

TEST(ImagePreview, IsTheCommandsImageWithTheFormLeftAlone) {
    test::FakeWindow window;
    window.xAcceleration.text = "900"; // clamped by the command
    const TImagePreview preview = PreviewImage(window.Controls());

    test::FakeWindow commanded;
    commanded.xAcceleration.text = "900";
    FillLineBuffer(commanded.Controls());
    ASSERT_TRUE(preview.Image);
    EXPECT_EQ(*preview.Image, ReadConfigImage(commanded.memo.Text()));
    EXPECT_EQ(window.xAcceleration.text, "900");
    EXPECT_FALSE(window.xAcceleration.color);
    EXPECT_EQ(window.memo.Lines(), std::vector<std::string>{"Memo1"});
}

TEST(ImagePreview, GivesTheCommandsMessageForEntriesItRefuses) {
    test::FakeWindow window;
    window.yRevolutions.text = "many";
    const TImagePreview preview = PreviewImage(window.Controls());
    EXPECT_FALSE(preview.Image);
    EXPECT_EQ(preview.Refusal, "'many' ist kein g\u00fcltiger Integerwert");
}

} // namespace
} // namespace vardel
