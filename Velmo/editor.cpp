/*
 * Sets up an editor and replaces its settings or text as a whole. The constructor loads stored
 * settings, lets options override them, then derives palette and tab width. New text goes through
 * takeText, which resets what pointed into the old lines. Smaller changes use setLine and
 * spliceLines, which mark the text dirty.
 */
#include "Velmo/editor.h"

#include <algorithm>

namespace velmo {

Editor::Editor(harbex::screen::Screen* scr, std::shared_ptr<Files> files, Options opts)
    : scr(scr), files(std::move(files)), opts(std::move(opts)) {
  loadSettings();
  // Must follow loadSettings, which would overwrite it. The member is named through this-> because
  // the parameter opts was moved from.
  if (this->opts.keysSet) settings.keys = this->opts.keys;
  int colors = scr ? scr->caps().colors : 0;
  if (this->opts.mono) colors = 0;
  if (this->opts.noHi && colors > 8) colors = 8;
  ui.theme.colors = colors;
  applySettings();
  resetUndo();
}

void Editor::loadSettings() {
  if (!opts.config) return;
  auto data = opts.config->load();
  if (data) settings = parseSettings(*data);
}

void Editor::saveSettings() {
  if (opts.config) (void)opts.config->save(encodeSettings(settings));
}

void Editor::applySettings() {
  ui.theme.pal = editPalette(settings.text, settings.back);
  tabStop = settings.tabStops;
}

void Editor::takeText(Decoded d) {
  buf = Buffer(std::move(d.lines), nextBufferId_++);
  file.fmt = d.fmt;
  cx = cy = want = top = left = 0;
  ax = ay = 0;
  sel = false;
  all = false;
  dirty = false;
  prefix = 0;
  marks = {};
  resetUndo();
}

void Editor::setText(std::string_view utf8) {
  Decoded d;
  d.lines = LineList::fromUtf8(utf8, tabStop);
  // takeText installs the format of d, here a default one, so the file's own is put back
  // afterwards.
  Format keep = file.fmt;
  takeText(std::move(d));
  file.fmt = keep;
}

std::string Editor::selection() const {
  if (!hasSel()) return "";
  bool lines = false;
  return selText(lines).joined();
}

void Editor::setLine(int64_t row, Line l) {
  buf.replaceLine(static_cast<size_t>(row), std::move(l));
  dirty = true;
}

// The anchor may have been on a line that went; the callers place the
// cursor themselves.
void Editor::spliceLines(int64_t from, int64_t count, std::vector<Line> ins) {
  buf.splice(static_cast<size_t>(from), static_cast<size_t>(count), std::move(ins));
  ay = std::min(ay, lastLine());
  dirty = true;
}

void Editor::spliceLines(int64_t from, int64_t count, const LineList& ins) {
  buf.splice(static_cast<size_t>(from), static_cast<size_t>(count), ins);
  ay = std::min(ay, lastLine());
  dirty = true;
}

Line Editor::spaces(int64_t n) const {
  // A negative n gives an empty line; cast unclamped, it would become a huge length.
  return makeLine(std::u32string(static_cast<size_t>(std::max<int64_t>(n, 0)), U' '), tabStop);
}

}  // namespace velmo
