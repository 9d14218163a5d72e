// The help viewer, as the dialogs and the menus open it.
#pragma once

#include <string_view>

namespace velmo {

class Editor;

// Shows the help topic over the editing screen until the user leaves it.
void helpFor(Editor& ed, std::string_view topic);

}  // namespace velmo
