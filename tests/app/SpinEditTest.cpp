/*
 * Checks the numeric spin field against its text. Values are stored as text with a fixed number of
 * decimals, and unparsable text reads as the lower limit. Every text change raises OnChange unless
 * a TDetachChange scope holds it off, and writes are clamped to the limits.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "app/SpinEdit.h"

TEST(SpinEdit, ValueIsTheTextWithFixedDecimals) {
  TSpinEdit edit;
  edit.SetDecimals(3);
  edit.SetValue(2.34567L);
  EXPECT_EQ(edit.text(), "2.346");
  EXPECT_EQ(edit.Value(), 2.346L);
  edit.SetDecimals(2);
  // With two decimals 0.001 is written as "0.00", so the value read back from the text is zero.
  edit.SetValue(0.001L);
  EXPECT_EQ(edit.Value(), 0) << "rounds to zero in the field";
}

TEST(SpinEdit, UnparsableTextReadsAsTheMinimumOrZero) {
  TSpinEdit unbounded;
  unbounded.Editor()->setText("abc");
  EXPECT_EQ(unbounded.Value(), 0);
  TSpinEdit bounded;
  bounded.SetLimits(2, 10000);
  bounded.Editor()->setText("");
  EXPECT_EQ(bounded.Value(), 2);
}

TEST(SpinEdit, EveryTextChangeRaisesTheEventUnlessDetached) {
  TSpinEdit edit;
  edit.SetDecimals(1);
  int changes = 0;
  edit.OnChange = [&] { ++changes; };
  edit.Editor()->clear();
  changes = 0;
  QTest::keyClicks(edit.Editor(), "1.5");
  EXPECT_EQ(changes, 3) << "one per keystroke";
  // Decimals are 1, so SetValue(1.5) writes the same "1.5" the keystrokes left and no event fires.
  edit.SetValue(1.5L);
  EXPECT_EQ(changes, 3) << "writing the value it shows changes nothing";
  edit.SetValue(2);
  EXPECT_EQ(changes, 4);
  {
    TDetachChange detached(&edit);
    edit.SetValue(3);
  }
  EXPECT_EQ(changes, 4);
  ASSERT_TRUE(edit.OnChange) << "attached again";
  edit.stepBy(1);
  EXPECT_EQ(edit.text(), "4.0");
  EXPECT_EQ(changes, 5);
}

TEST(SpinEdit, LimitsClampWrites) {
  TSpinEdit edit;
  edit.SetLimits(1, 10);
  edit.SetValue(25);
  EXPECT_EQ(edit.Value(), 10);
  edit.SetValue(-3);
  EXPECT_EQ(edit.Value(), 1);
  edit.SetLimits(0, 0);  // equal limits mean none
  edit.SetValue(-3);
  EXPECT_EQ(edit.Value(), -3);
}
