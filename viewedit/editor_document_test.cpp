#include "viewedit/editor_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace pdk {
namespace {

std::string Written(const EditDocument& doc) {
  std::string out;
  doc.Write(
      [&](std::string_view piece) {
        out += piece;
        return true;
      },
      false);
  return out;
}

// Ten thousand steps of every kind, all undone, give the file's bytes back
// and an unchanged document; all done again, the edited text.
TEST(EditDocumentUndo, TenThousandStepsUndoneAndDoneAgain) {
  std::string source;
  for (int i = 0; i < 200; ++i) source += "line " + std::to_string(i) + (i % 3 ? "\n" : "\r\n");
  source += "no end";
  EditDocument doc;
  doc.Load(source);
  constexpr int kSteps = 10'000;
  int kept = 0;
  for (int i = 0; i < kSteps; ++i) {
    const size_t at = static_cast<size_t>(i * 7919) % doc.Count();
    const size_t first = at > 0 ? at - 1 : at;
    const size_t stop = std::min(doc.Count(), at + 2);
    doc.BeginStep(first, stop - first, {at, 1});
    switch (i % 5) {
      case 0:
        doc.SetText(at, doc.Text(at) + "w" + std::to_string(i));
        break;
      case 1:
        doc.Split(at, 2);
        break;
      case 2:
        doc.Join(at, 3);
        break;
      case 3:
        if (doc.Count() > 1) doc.Erase(at);
        break;
      default:
        doc.Insert(at, "new " + std::to_string(i));
        break;
    }
    if (doc.EndStep({at, 2})) ++kept;
  }
  ASSERT_EQ(doc.StepsDone(), static_cast<size_t>(kept));
  ASSERT_GT(kept, kSteps * 9 / 10);
  EXPECT_FALSE(doc.Unchanged());
  const std::string edited = Written(doc);
  EditDocument::Cursor cursor;
  for (int i = 0; i < kept; ++i) ASSERT_TRUE(doc.Undo(cursor));
  EXPECT_FALSE(doc.Undo(cursor));
  EXPECT_TRUE(doc.Unchanged());
  EXPECT_EQ(Written(doc), source);
  for (int i = 0; i < kept; ++i) ASSERT_TRUE(doc.Redo(cursor));
  EXPECT_FALSE(doc.Redo(cursor));
  EXPECT_EQ(Written(doc), edited);
}

// A step that leaves its lines as they were is no step; a new step gives
// up what was undone; a step reopened takes what follows into it.
TEST(EditDocumentUndo, EmptyStepsRedoGivenUpAndReopenedSteps) {
  EditDocument doc;
  doc.Load("ab\ncd\n");
  doc.BeginStep(0, 1, {});
  doc.SetText(0, "ab  ");  // trailing blanks write the same
  EXPECT_FALSE(doc.EndStep({}));
  EXPECT_EQ(doc.StepsDone(), 0u);
  doc.BeginStep(0, 1, {});
  doc.SetText(0, "abX");
  EXPECT_TRUE(doc.EndStep({}));
  ASSERT_TRUE(doc.ReopenStep());
  doc.SetText(0, "abXY");
  EXPECT_TRUE(doc.EndStep({}));
  EditDocument::Cursor at;
  ASSERT_TRUE(doc.Undo(at));
  EXPECT_EQ(Written(doc), "ab\ncd\n");
  EXPECT_FALSE(doc.ReopenStep());
  doc.BeginStep(1, 1, {});
  doc.SetText(1, "z");
  EXPECT_TRUE(doc.EndStep({}));
  EXPECT_FALSE(doc.Redo(at));
  EXPECT_EQ(Written(doc), "ab\nz\n");
  // Saved here: the state before is no longer the file's.
  doc.MarkClean();
  EXPECT_FALSE(doc.ReopenStep());
  ASSERT_TRUE(doc.Undo(at));
  EXPECT_FALSE(doc.Unchanged());
  ASSERT_TRUE(doc.Redo(at));
  EXPECT_TRUE(doc.Unchanged());
}

}  // namespace
}  // namespace pdk
