/*
 * Checks the undo history: Record stores the state before a named change, Undo takes the present
 * state and returns the recorded one, keeping the present for Redo, and a new Record drops any
 * redo. Consecutive records under one group key merge until CloseGroup, and only kMostEntries
 * entries are kept.
 */
#include <gtest/gtest.h>

#include "base/UndoHistory.h"

TEST(UndoHistory, UndoesRedoesAndForgetsRedoOnANewChange) {
  TUndoHistory<int> h;
  EXPECT_FALSE(h.CanUndo());
  h.Record("Trace", 0);      // 0 -> 1
  h.Record("Add Point", 1);  // 1 -> 2
  EXPECT_EQ(h.UndoName(), "Add Point");
  EXPECT_EQ(h.Undo(2), 1);
  EXPECT_EQ(h.RedoName(), "Add Point");
  EXPECT_EQ(h.Undo(1), 0);
  EXPECT_FALSE(h.CanUndo());
  EXPECT_EQ(h.Redo(0), 1);
  EXPECT_EQ(h.UndoName(), "Trace");
  EXPECT_EQ(h.Redo(1), 2);
  EXPECT_FALSE(h.CanRedo());
  EXPECT_EQ(h.Undo(2), 1);
  h.Record("Delete Point", 1);  // 1 -> 5: what could be redone is gone
  EXPECT_FALSE(h.CanRedo());
  EXPECT_EQ(h.Undo(5), 1);
  EXPECT_EQ(h.Undo(1), 0);
}

TEST(UndoHistory, AGroupOfChangesUndoesTogether) {
  TUndoHistory<int> h;
  h.Record("Limit Change", 10, "X minimum");  // keystrokes into one field
  h.Record("Limit Change", 11, "X minimum");
  h.Record("Limit Change", 12, "X minimum");
  h.Record("Limit Change", 13, "Y minimum");  // another field: an entry of its own
  EXPECT_EQ(h.Undo(14), 13);
  // The merged entry keeps the first record's state, 10.
  EXPECT_EQ(h.Undo(13), 10) << "the three keystrokes at once";
  EXPECT_FALSE(h.CanUndo());
  h.Record("Limit Change", 20, "X minimum");
  h.CloseGroup();
  h.Record("Limit Change", 21, "X minimum");
  EXPECT_EQ(h.Undo(22), 21);
  h.Clear();
  EXPECT_FALSE(h.CanUndo() || h.CanRedo());
}

TEST(UndoHistory, KeepsABoundedNumberOfChanges) {
  TUndoHistory<size_t> h;
  // The ten oldest states, 0 to 9, fall out.
  for (size_t i = 0; i < TUndoHistory<size_t>::kMostEntries + 10; ++i) h.Record("Move Point", i);
  size_t undone = 0, last = 0;
  // 999999 only feeds the first Undo; each later one gets the state the last one returned.
  for (size_t s = 999999; h.CanUndo(); ++undone) last = s = h.Undo(s);
  EXPECT_EQ(undone, TUndoHistory<size_t>::kMostEntries);
  EXPECT_EQ(last, 10u) << "the oldest changes are forgotten";
}
