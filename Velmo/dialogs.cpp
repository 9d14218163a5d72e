// Running dialogs and message boxes over the editing screen.
#include <algorithm>

#include "Velmo/editor.h"
#include "Velmo/help.h"
#include "Velmo/menu.h"
#include "Velmo/width.h"

namespace velmo {

using namespace harbex::screen;

namespace {

constexpr const char* kDialogHint =
    "F1=Help  Enter=Execute  Esc=Cancel  Tab=Next Field  Arrow=Next Item";

// Option characters of a Mac US keyboard and the letters they are typed on.
constexpr std::pair<char32_t, char32_t> kOptionChars[] = {
    {U'å', 'a'}, {U'∫', 'b'}, {U'ç', 'c'}, {U'∂', 'd'}, {U'ƒ', 'f'}, {U'©', 'g'},
    {U'˙', 'h'}, {U'∆', 'j'}, {U'˚', 'k'}, {U'¬', 'l'}, {U'µ', 'm'}, {U'ø', 'o'},
    {U'π', 'p'}, {U'œ', 'q'}, {U'®', 'r'}, {U'ß', 's'}, {U'†', 't'}, {U'√', 'v'},
    {U'∑', 'w'}, {U'≈', 'x'}, {U'¥', 'y'}, {U'Ω', 'z'},
};

}  // namespace

// Turns a character typed with Option into Alt and its letter, but just when the dialog has that
// hot letter: with "c" among hots, "ç" becomes Alt+c; without it, "ç" stays a character to type.
// Events that carry a modifier pass unchanged.
Event Editor::altLetter(const Event& ev, const std::vector<char32_t>& hots) const {
  if (!scr || !scr->caps().optionChars || ev.key != KeyRune || ev.mod != 0) return ev;
  for (auto [option, letter] : kOptionChars) {
    if (ev.rune != option) continue;
    if (std::find(hots.begin(), hots.end(), letter) == hots.end()) return ev;
    return runeEvent(letter, ModAlt);
  }
  return ev;
}

// Paints frame, rule, items and shadow from the dialog's present state. Call fitFields first: the
// text fields are drawn by the width and scroll position it sets.
void Editor::drawDialog(const Dialog& d) {
  auto [dx, dy] = dialogOrigin(d, ui.cols, ui.rows);
  // A dialog larger than the screen is cut at its edges, frame and all.
  int w = std::min(d.w, ui.cols - dx), h = std::min(d.h, ui.rows - dy);
  fill(dx, dy, w, h, ' ', SlotDialog);
  box(dx, dy, w, h, d.title, SlotDialog, SlotDialog);
  bool anyButton = std::any_of(d.items.begin(), d.items.end(),
                               [](const auto& it) { return it->kind == ItemKind::Button; });
  // The rule above the buttons keeps its place in the uncut dialog. On a short screen it is left
  // out when that row is on or below the bottom frame: a height of 10 cut to 6 puts it at row 6,
  // past the frame at row 5.
  if (anyButton && d.h - 4 < h - 1) {
    int y = dy + d.h - 4;
    setCell(dx, y, U'├', SlotDialog);
    fill(dx + 1, y, w - 2, 1, U'─', SlotDialog);
    setCell(dx + w - 1, y, U'┤', SlotDialog);
  }
  // The limits are the column of the right frame and the row of the bottom frame, so that long
  // labels and low items do not paint over them.
  ui.clipRight = dx + w - 1;
  ui.clipBottom = dy + h - 1;
  for (size_t i = 0; i < d.items.size(); ++i) {
    const Item& it = *d.items[i];
    bool focused = static_cast<int>(i) == d.focus;
    int x = dx + it.x + 1, y = dy + it.y + 1;
    switch (it.kind) {
      case ItemKind::Label: label(x, y, it.label, SlotDialog, SlotDialogHot); break;
      case ItemKind::CheckBox:
        x = put(x, y, it.checked ? "[X] " : "[ ] ", SlotDialog);
        label(x, y, it.label, SlotDialog, SlotDialogHot);
        break;
      case ItemKind::OptionGroup:
        for (size_t k = 0; k < it.options.size(); ++k) {
          int ox = put(x, y + static_cast<int>(k),
                       static_cast<int>(k) == it.choice ? "(•) " : "( ) ", SlotDialog);
          label(ox, y + static_cast<int>(k), it.options[k], SlotDialog, SlotDialogHot);
        }
        break;
      case ItemKind::Button: {
        // The default button is lit while no button has the focus, since Enter would then choose
        // it. Once the focus is on a button, that one alone is lit.
        bool lit = focused || (it.def && !d.focusOnButton());
        int bracket = lit ? SlotButtonLit : SlotButton;
        x = put(x, y, "< ", bracket);
        x = label(x, y, it.label, SlotButton, SlotDialogHot);
        put(x, y, " >", bracket);
        break;
      }
      case ItemKind::TextField: {
        int cells = fieldCells(it);
        box(x - 1, y - 1, cells + 2, 3, "", SlotDialog, SlotDialog);
        bool lit = it.selAll && focused && !it.text.empty();
        // As many characters from off as fill the cells.
        std::string shown;
        int used = 0;
        for (size_t k = static_cast<size_t>(it.off); k < it.text.size(); ++k) {
          used += runeWidth(it.text[k]);
          // Tested before the character is added, so a wide one that would fit by half is left
          // out. With 6 cells, "中文字x" counts 2, 4, 6 and stops at 7, before the x.
          if (used > cells) break;
          appendUtf8(shown, it.text[k]);
        }
        putWithin(x, y, cells, shown, lit ? SlotFieldLit : SlotField);
        break;
      }
      case ItemKind::ListBox:
        box(x - 1, y - 1, it.w + 2, it.h + 2, "", SlotDialog, SlotDialog);
        for (int r = 0; r < it.h; ++r) {
          // The box can be taller than what is left of the rows; the lines past the last row are
          // painted blank and are not highlighted.
          size_t row = static_cast<size_t>(it.ltop + r);
          std::string_view text = row < it.list.size() ? std::string_view(it.list[row]) : "";
          bool lit = focused && static_cast<int>(row) == it.pick && row < it.list.size();
          putWithin(x, y + r, it.w, text, lit ? SlotFieldLit : SlotField);
        }
        break;
    }
  }
  // The limits belong to the shared ui state, so they are lifted again before the shadow and
  // whatever is drawn next.
  ui.clipRight = ui.clipBottom = INT_MAX;
  shadow(dx, dy, w, h);
}

void Editor::putWithin(int x, int y, int w, std::string_view text, int slot) {
  // The blanks go first, so that a text shorter than w leaves nothing of an older one behind it;
  // the limit given to put keeps a longer one inside the w cells.
  fill(x, y, w, 1, ' ', slot);
  put(x, y, text, slot, x + w);
}

// Column and row of the cursor, and whether to show it. Lists and buttons hide it, as their
// highlight marks the focus. A check box or option has it on its mark, one cell after the opening
// bracket.
std::tuple<int, int, bool> Editor::dialogCursor(const Dialog& d) const {
  if (d.focus < 0 || d.focus >= static_cast<int>(d.items.size())) return {0, 0, false};
  auto [dx, dy] = dialogOrigin(d, ui.cols, ui.rows);
  const Item& it = *d.items[static_cast<size_t>(d.focus)];
  switch (it.kind) {
    case ItemKind::CheckBox: return {dx + it.x + 2, dy + it.y + 1, true};
    case ItemKind::OptionGroup: return {dx + it.x + 2, dy + it.y + 1 + it.choice, true};
    case ItemKind::TextField:
      return {dx + it.x + 1 + cellsOf(it, it.off, it.cur), dy + it.y + 1, true};
    default: return {0, 0, false};
  }
}

// Moves the focus to the next item in direction dir that can take it, going round at the ends. The
// nth step is the starting item itself, so a lone focusable item gets the focus back; with none,
// the focus stays as it was.
void Editor::stepFocus(Dialog& d, int dir) {
  int n = static_cast<int>(d.items.size());
  for (int k = 1; k <= n; ++k) {
    // The remainder of a negative number is negative in C++, hence the second round: from 0
    // backwards among 9 items, -1 becomes 8.
    int i = ((d.focus + dir * k) % n + n) % n;
    Item& it = *d.items[static_cast<size_t>(i)];
    if (!it.focusable()) continue;
    d.focus = i;
    if (it.kind == ItemKind::TextField) {
      it.selAll = true;
      it.cur = static_cast<int>(it.text.size());
      followCursor(it);
    }
    return;
  }
}

// Handles one key; the bool is true when it ends the dialog, with the id of the answer. Hot
// letters come first, then Enter, Tab, Esc and F1, and what is left goes to the focused item.
std::pair<ButtonId, bool> Editor::dialogKey(Dialog& d, const Event& event) {
  Event ev = event;
  Item* focused = d.focus >= 0 && d.focus < static_cast<int>(d.items.size())
                      ? d.items[static_cast<size_t>(d.focus)].get()
                      : nullptr;
  // These kinds take no typing, so a plain letter on them counts as a hot letter. Space is left
  // out because it toggles a check box and presses a button; in fields and lists letters must get
  // through to be typed or searched for.
  if (ev.key == KeyRune && ev.mod == 0 && ev.rune != ' ' && focused &&
      (focused->kind == ItemKind::Button || focused->kind == ItemKind::CheckBox ||
       focused->kind == ItemKind::OptionGroup)) {
    ev.mod = ModAlt;
  }
  if (ev.key == KeyRune && (ev.mod & ModAlt)) {
    char32_t letter = lowerRune(ev.rune);
    // The first item in focus order that has the letter wins, so a letter used twice does not
    // reach the later item.
    for (size_t i = 0; i < d.items.size(); ++i) {
      Item& it = *d.items[i];
      if (!it.hasHot(letter)) continue;
      // A label cannot take the focus itself, so stepping on from it reaches the next item that
      // can, and a text field found this way gets its text selected.
      if (!it.focusable()) {
        d.focus = static_cast<int>(i);
        stepFocus(d, 1);
        return {"", false};
      }
      d.focus = static_cast<int>(i);
      if (it.kind == ItemKind::CheckBox) it.checked = !it.checked;
      if (it.kind == ItemKind::OptionGroup) {
        for (size_t k = 0; k < it.options.size(); ++k) {
          if (hotOf(it.options[k]) == letter) it.choice = static_cast<int>(k);
        }
      }
      if (it.kind == ItemKind::Button) return {it.id, true};
      return {"", false};
    }
    // An Alt letter that belongs to no item is dropped here, so it is not typed into a focused
    // field.
    return {"", false};
  }
  switch (ev.key) {
    case KeyEnter: {
      // The item's own handler is asked first and can use Enter up. After it come the focused
      // button, the default button and, in a dialog without one, the plain answer "ok".
      if (focused && focused->onEnter && focused->onEnter(*focused)) return {"", false};
      if (focused && focused->kind == ItemKind::Button) return {focused->id, true};
      for (const auto& it : d.items) {
        if (it->kind == ItemKind::Button && it->def) return {it->id, true};
      }
      return {"ok", true};
    }
    case KeyTab: stepFocus(d, (ev.mod & ModShift) ? -1 : 1); return {"", false};
    case KeyEscape: return {"cancel", true};
    case KeyF1: helpFor(*this, d.title); return {"", false};
    default: break;
  }
  if (!focused) return {"", false};
  switch (focused->kind) {
    case ItemKind::TextField: textKey(*focused, ev); break;
    case ItemKind::ListBox: listKey(*focused, ev); break;
    case ItemKind::CheckBox:
      if (ev.key == KeyRune && ev.rune == ' ') focused->checked = !focused->checked;
      break;
    case ItemKind::OptionGroup: {
      int n = static_cast<int>(focused->options.size());
      // Guards the remainders below against a division by zero. Adding n - 1 steps back without
      // going negative: from 0 of 3 options it gives 2.
      if (n == 0) break;
      if (ev.key == KeyUp || ev.key == KeyLeft) focused->choice = (focused->choice + n - 1) % n;
      if (ev.key == KeyDown || ev.key == KeyRight) focused->choice = (focused->choice + 1) % n;
      break;
    }
    case ItemKind::Button:
      if (ev.key == KeyRune && ev.rune == ' ') return {focused->id, true};
      if (ev.key == KeyUp || ev.key == KeyLeft) stepFocus(d, -1);
      if (ev.key == KeyDown || ev.key == KeyRight) stepFocus(d, 1);
      break;
    default: break;
  }
  return {"", false};
}

std::pair<ButtonId, bool> Editor::dialogMouse(Dialog& d, const Event& ev) {
  // The wheel works on the focused list wherever the pointer is, as if Up or Down were pressed, so
  // it moves the highlight and not just the view.
  if (ev.mouse == MouseWheelUp || ev.mouse == MouseWheelDown) {
    if (d.focus >= 0 && d.focus < static_cast<int>(d.items.size())) {
      Item& it = *d.items[static_cast<size_t>(d.focus)];
      if (it.kind == ItemKind::ListBox) {
        listKey(it, keyEvent(ev.mouse == MouseWheelUp ? KeyUp : KeyDown, 0));
      }
    }
    return {"", false};
  }
  if (ev.mouse != MousePress) return {"", false};
  auto [dx, dy] = dialogOrigin(d, ui.cols, ui.rows);
  for (size_t i = 0; i < d.items.size(); ++i) {
    Item& it = *d.items[i];
    int x = dx + it.x + 1, y = dy + it.y + 1;
    // The 4 is what is drawn around the label: "[X] " or "( ) " before it, or "< " and " >" on its
    // two sides. The button OK thus takes clicks on 2 + 4 = 6 cells.
    auto within = [&](int row, std::string_view text) {
      return ev.y == row && ev.x >= x && ev.x < x + labelWidth(text) + 4;
    };
    switch (it.kind) {
      case ItemKind::CheckBox:
        if (!within(y, it.label)) continue;
        d.focus = static_cast<int>(i);
        it.checked = !it.checked;
        return {"", false};
      case ItemKind::OptionGroup:
        for (size_t k = 0; k < it.options.size(); ++k) {
          if (!within(y + static_cast<int>(k), it.options[k])) continue;
          d.focus = static_cast<int>(i);
          it.choice = static_cast<int>(k);
          return {"", false};
        }
        continue;
      case ItemKind::Button:
        if (!within(y, it.label)) continue;
        d.focus = static_cast<int>(i);
        return {it.id, true};
      case ItemKind::TextField:
        if (ev.y != y || ev.x < x || ev.x >= x + fieldCells(it)) continue;
        d.focus = static_cast<int>(i);
        // A click ends the selection, so that the next character goes in at the clicked place
        // instead of replacing the whole text.
        it.selAll = false;
        it.cur = fieldIndexAt(it, ev.x - x);
        return {"", false};
      case ItemKind::ListBox: {
        int row = it.ltop + (ev.y - y);
        if (ev.y < y || ev.y >= y + it.h || ev.x < x || ev.x >= x + it.w ||
            row >= static_cast<int>(it.list.size())) {
          continue;
        }
        d.focus = static_cast<int>(i);
        pickRow(it, row);
        return {"", false};
      }
      default: continue;
    }
  }
  return {"", false};
}

void Editor::fitFields(Dialog& d) const {
  int dx = dialogOrigin(d, ui.cols, ui.rows).first;
  for (const auto& p : d.items) {
    Item& it = *p;
    if (it.kind != ItemKind::TextField) continue;
    // The field's frame stays inside the dialog's, which stays on the screen.
    int w = std::min(d.w, ui.cols - dx);
    // The content starts at column x + 1 and needs two more columns at the right, for its own
    // frame and the dialog's: in 20 columns a field at x 14 gets 20 - 3 - 14 = 3 cells. Both
    // bounds are at least 1, as clamp needs a lower bound no greater than the upper.
    it.view = std::clamp(w - 3 - it.x, 1, std::max(it.w, 1));
    followCursor(it);
  }
}

harbex::Result<ButtonId> Editor::runDialog(Dialog& d) {
  if (d.ref.empty()) d.ref = kDialogHint;
  if (!d.items.empty()) {
    // One back and one forward keeps the focus where it is if that item can take it, else moves it
    // to the next that can. Going through stepFocus also selects the text of a field that starts
    // with the focus.
    --d.focus;
    stepFocus(d, 1);
  }
  if (!scr) return harbex::makeError("no terminal to ask on");
  for (;;) {
    draw();
    // Done on each round and before drawing, because the screen may have changed size and a key
    // may have moved the cursor; drawDialog and dialogCursor both use the result.
    fitFields(d);
    drawDialog(d);
    drawRef(d.ref, false);
    auto [x, y, visible] = dialogCursor(d);
    scr->showCursor(x, y, visible ? CursorUnderline : CursorHidden);
    if (auto st = scr->flush(); !st) return st.error();
    auto ev = scr->pollEvent();
    if (!ev) return ev.error();
    if (ev->resize) continue;
    if (ev->key == KeyPaste) {
      // Pasted text goes into the field being typed in.
      if (d.focus >= 0 && d.focus < static_cast<int>(d.items.size())) {
        Item& it = *d.items[static_cast<size_t>(d.focus)];
        if (it.kind == ItemKind::TextField) textPaste(it, cleanClipboard(ev->text));
      }
      continue;
    }
    std::pair<ButtonId, bool> r;
    if (ev->key == KeyMouse) {
      r = dialogMouse(d, *ev);
    } else {
      // altLetter must see the key first: dialogKey would take an Option character for ordinary
      // typing.
      r = dialogKey(d, altLetter(*ev, d.hotkeys()));
    }
    if (r.second) return r.first;
  }
}

harbex::Result<ButtonId> Editor::runDialogWithHelp(Dialog& d) {
  for (;;) {
    auto id = runDialog(d);
    // An error or any answer but "help" goes to the caller. After the help the same dialog runs
    // again, with what was entered still in it.
    if (!id || *id != "help") return id;
    helpFor(*this, d.title);
  }
}

ButtonId Editor::msgBox(std::string_view title, const std::vector<std::string>& lines,
                        const std::vector<std::string>& buttons) {
  Dialog d;
  d.title = std::string(title);
  int w = labelWidth(doubledAmpersands(title)) + 6;
  for (const std::string& l : lines) w = std::max(w, labelWidth(doubledAmpersands(l)) + 6);
  d.w = std::max(w, buttonsWidth(buttons) + 4);
  // Six rows besides the text: for one line the height is 7, with the text on row 2, the rule on
  // row 3 and the bottom frame on row 6.
  d.h = static_cast<int>(lines.size()) + 6;
  for (size_t i = 0; i < lines.size(); ++i) {
    auto it = std::make_shared<Item>();
    it->label = doubledAmpersands(lines[i]);
    // Items are drawn one column right of their x, hence the 2: a label of 8 in a width of 20 gets
    // x 5 and covers columns 6 to 13, with 6 free on each side.
    it->x = (d.w - labelWidth(it->label) - 2) / 2;
    it->y = static_cast<int>(i) + 1;
    d.items.push_back(std::move(it));
  }
  addButtons(d, buttons);
  auto id = runDialog(d);
  // When the dialog cannot run or its input fails, the caller gets the same answer as for Esc.
  return id ? *id : "cancel";
}

}  // namespace velmo
