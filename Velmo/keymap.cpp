// The two key maps: the modern one (Ctrl+C, Ctrl+V, Ctrl+S...) and the
// WordStar one (the Ctrl+E, Ctrl+S, Ctrl+D, Ctrl+X diamond and the Ctrl+K
// and Ctrl+Q prefixes). Keys without Ctrl act alike in both.
#include "Velmo/editor.h"

namespace velmo {

using namespace harbex::screen;

namespace {

// Characters outside A to Z come back unchanged, digits and control characters included.
char32_t lowerAscii(char32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

}  // namespace

// Returns whether the key had a meaning here. A waiting prefix is served first, then Ctrl with a
// character by the map in use, then the keys that both maps share.
bool Editor::editKey(const Event& ev) {
  bool shift = ev.mod & ModShift;
  bool ctrl = ev.mod & ModCtrl;
  bool alt = ev.mod & ModAlt;
  bool modern = settings.keys == KeyMode::Modern;
  if (prefix) {
    char32_t p = prefix;
    // Cleared before the call, so a prefix lasts for one key whatever that key is. A key that does
    // not fit is dropped: the result is returned at once and the key's usual action below is not
    // tried.
    prefix = 0;
    return prefixKey(p, ev);
  }
  // Returns in both maps, so the KeyRune case below sees characters without Ctrl.
  if (ev.key == KeyRune && ctrl) {
    char32_t letter = lowerAscii(ev.rune);
    return modern ? modernCtrl(letter, shift) : ctrlKey(letter, shift);
  }
  switch (ev.key) {
    case KeyRune: {
      if (!alt) {
        typeRune(ev.rune);
        return true;
      }
      // In the WordStar map Alt with a character is reported as not handled.
      if (!modern) return false;
      char32_t c = lowerAscii(ev.rune);
      if (c == 'x') {
        cmdExit();
        return true;
      }
      // The marks are numbered 0 to 3; Alt with a higher digit does nothing here.
      if (c >= '0' && c <= '3') {
        gotoMark(static_cast<int>(c - '0'));
        return true;
      }
      return false;
    }
    case KeyEnter:
      if (ctrl) {
        nextLineStart();
      } else {
        enter();
      }
      return true;
    case KeyTab:
      if (ctrl) {
        // A tab character, where the terminal tells Ctrl+Tab from Tab.
        typeRune('\t');
      } else if (shift) {
        indent(-1);
      } else {
        tab();
      }
      return true;
    case KeyBackspace:
      // Both modifiers have to be tested before Alt alone, or redo could not be reached.
      if (alt && shift) {
        redo();
      } else if (alt) {
        undo();
      } else {
        backspace();
      }
      return true;
    case KeyUp:
    case KeyDown: {
      int64_t n = ev.key == KeyUp ? -1 : 1;
      // Ctrl alone scrolls; Shift, with or without Ctrl, moves the cursor and extends the
      // selection.
      if (!ctrl || shift) {
        vertical(n, shift);
      } else {
        scroll(n);
      }
      return true;
    }
    case KeyLeft:
    case KeyRight: {
      // A column and a line, in the order move takes them; a step by words may change the line
      // too.
      std::pair<int64_t, int64_t> to;
      if (ctrl) {
        to = ev.key == KeyLeft ? wordLeft() : wordRight();
      } else {
        to = {ev.key == KeyLeft ? leftCol() : rightCol(), cy};
      }
      move(to.first, to.second, shift);
      // Sideways moves record the column reached. Ctrl+Q E and Ctrl+Q X later hand want to snap to
      // choose the column on another line.
      want = cx;
      return true;
    }
    case KeyHome:
      if (ctrl) {
        move(0, 0, shift);
      } else {
        move(firstNonBlank(cy), cy, shift);
      }
      want = cx;
      return true;
    case KeyEnd:
      if (ctrl) {
        move(lineWidth(lastLine()), lastLine(), shift);
      } else {
        move(lineWidth(cy), cy, shift);
      }
      want = cx;
      return true;
    case KeyPgUp:
    case KeyPgDn: {
      int64_t n = ev.key == KeyPgUp ? -1 : 1;
      if (ctrl) {
        scrollSide(n);
      } else {
        page(n, shift);
      }
      return true;
    }
    case KeyInsert:
      if (ctrl) {
        copy();
      } else if (shift) {
        paste();
      } else {
        over = !over;
      }
      return true;
    case KeyDelete:
      if (shift) {
        cut();
      } else {
        del();
      }
      return true;
    case KeyF3:
      if (shift) {
        findPrevious();
      } else {
        repeatFind();
      }
      return true;
    case KeyF6:
      nextFile();
      return true;
    default: return false;
  }
}

bool Editor::modernCtrl(char32_t letter, bool shift) {
  switch (letter) {
    case 'a': selectAll(); return true;
    case 'c': copy(); return true;
    case 'd':
    case 'e':
    case 'j':
    case 'l':
    case 't':
    // These letters mean the same in both maps, so the WordStar map carries them out and a change
    // there shows in both.
    case 'w': return ctrlKey(letter, shift);
    case 'f': findDialog(); return true;
    case 'g': gotoDialog(); return true;
    case 'h':
    case 'r': replaceDialog(); return true;
    // Nothing happens yet: editKey hands the next key to prefixKey.
    case 'k': prefix = 'k'; return true;
    case 'n': cmdNew(); return true;
    case 'o': cmdOpen(); return true;
    case 'p': cmdPrint(); return true;
    case 'q': cmdExit(); return true;
    case 's':
      if (shift) {
        cmdSaveAs();
      } else {
        cmdSave();
      }
      return true;
    case 'v': paste(); return true;
    case 'x': cut(); return true;
    case 'y': redo(); return true;
    case 'z':
      if (shift) {
        redo();
      } else {
        undo();
      }
      return true;
    default: return false;
  }
}

bool Editor::ctrlKey(char32_t letter, bool shift) {
  // want is set after move, when cx holds the new column. Shift extends the selection for the E,
  // S, D, X diamond alone; words and pages pass false.
  auto to = [&](std::pair<int64_t, int64_t> p, bool extend) {
    move(p.first, p.second, extend);
    want = cx;
  };
  switch (letter) {
    case 'a': to(wordLeft(), false); return true;
    case 'c': page(1, false); return true;
    case 'd': to({rightCol(), cy}, shift); return true;
    case 'e': vertical(-1, shift); return true;
    case 'f': to(wordRight(), false); return true;
    case 'g': del(); return true;
    case 'h': backspace(); return true;
    case 'j': nextLineStart(); return true;
    case 'k':
    case 'p':
    // Stored in lower case, as prefixKey compares it with small letters.
    case 'q': prefix = letter; return true;
    case 'l': repeatFind(); return true;
    case 'n': splitHere(); return true;
    case 'r': page(-1, false); return true;
    case 's': to({leftCol(), cy}, shift); return true;
    case 't': deleteWordRest(); return true;
    case 'v': over = !over; return true;
    case 'w': scroll(-1); return true;
    case 'x': vertical(1, shift); return true;
    case 'y': cutLine(); return true;
    case 'z': scroll(1); return true;
    default: return false;
  }
}

bool Editor::prefixKey(char32_t p, const Event& ev) {
  // Ctrl+P Tab (Ctrl+K Tab in the modern map) types a tab character: Tab
  // alone moves to the next tab stop with blanks.
  if (ev.key == KeyTab && (p == 'p' || (p == 'k' && settings.keys == KeyMode::Modern))) {
    typeRune('\t');
    return true;
  }
  // An arrow, Esc or another key without a character ends the prefix and changes nothing.
  if (ev.key != KeyRune) return false;
  char32_t c = ev.rune;
  if (p == 'p') {
    // With Ctrl the letter becomes its control character: Ctrl+L is 108 - 97 + 1 = 12, a form
    // feed. Without Ctrl the character is typed as it is.
    if ((ev.mod & ModCtrl) && lowerAscii(c) >= 'a' && lowerAscii(c) <= 'z') {
      c = lowerAscii(c) - 'a' + 1;
    }
    // A line end typed literally would change the file's line structure
    // when it is saved: it starts a new line instead.
    bool crlf = file.name.empty() && file.fmt == Format{} ? opts.crlf : file.fmt.crlf;
    // A line feed splits the line in every file, a carriage return just where lines end in CR LF;
    // elsewhere it is typed as a character.
    if (c == '\n' || (c == '\r' && crlf)) {
      enter();
    } else {
      typeRune(c);
    }
    return true;
  }
  // The modifiers are not looked at from here on, so Ctrl+Q Ctrl+F does the same as Ctrl+Q F.
  c = lowerAscii(c);
  // Stands before the test of the map, so that Ctrl+K with a digit sets a mark in the WordStar map
  // too.
  if (c >= '0' && c <= '3') {
    if (p == 'k') {
      setMark(static_cast<int>(c - '0'));
    } else {
      gotoMark(static_cast<int>(c - '0'));
    }
    return true;
  }
  if (p == 'k') {
    if (settings.keys != KeyMode::Modern) return false;
    switch (c) {
      case 'd': cmdSave(); return true;
      case 'q': cmdExit(); return true;
      case 's': cmdSaveAs(); return true;
      case 'y': cutLine(); return true;
      default: return false;
    }
  }
  // Just the Ctrl+Q prefix is left here.
  switch (c) {
    case 'a': replaceDialog(); break;
    case 'd': move(lineWidth(cy), cy, false); break;
    case 'f': findDialog(); break;
    case 'e': move(snap(top, want), top, false); break;
    case 's': move(0, cy, false); break;
    case 'x': {
      // In a text shorter than the window the last line is the bottom one: with three lines, top 0
      // and winH 20 it is min(2, 19) = 2.
      int64_t row = std::min(lastLine(), top + winH - 1);
      move(snap(row, want), row, false);
      break;
    }
    case 'y': cutToEnd(); break;
    default: return false;
  }
  // Reached by each case that breaks. After a change of line, too, the column reached replaces the
  // one wanted before.
  want = cx;
  return true;
}

}  // namespace velmo
