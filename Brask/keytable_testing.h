// Tables of typed keys for the editor's tests: a text, a cursor and keys
// in; the text, the cursor and (when a case gives it) the unnamed register
// out.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>

#include "Brask/editor_testing.h"

namespace brask::tests {

// Lines are written with "|" between them, in the text and the register.
struct KeyCase {
  const char* text;
  Pos from;
  const char* keys;
  const char* want;
  Pos cursor;
  const char* reg = nullptr;
};

inline void expectKeys(std::initializer_list<KeyCase> cases) {
  for (const KeyCase& c : cases) {
    EditorFixture f;
    std::string text = c.text;
    std::replace(text.begin(), text.end(), '|', '\n');
    f.load(text);
    f.ed.setCursor(c.from);
    f.type(c.keys);
    std::string what = ::testing::PrintToString(c.text) + " keys " + c.keys;
    EXPECT_EQ(f.barred(), c.want) << what;
    EXPECT_EQ(f.cursor(), c.cursor) << what << " cursor " << f.cursor().line << "," << f.cursor().col;
    if (c.reg) {
      auto r = f.ed.reg(U'"');
      std::string got = r ? r->text : "(none)";
      std::replace(got.begin(), got.end(), '\n', '|');
      EXPECT_EQ(got, c.reg) << what;
    }
  }
}

}  // namespace brask::tests
