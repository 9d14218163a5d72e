// Stand-ins for the dialog actions built on another branch; removed when
// the branches meet.
#include "Velmo/editor.h"

namespace velmo {

void Editor::cmdOpen() {}
void Editor::cmdPrint() {}
void Editor::findDialog() {}
void Editor::replaceDialog() {}
void Editor::gotoDialog() {}
void Editor::repeatFind() {}
void Editor::findPrevious() {}
void Editor::displayDialog() {}
void Editor::keysDialog() {}

}  // namespace velmo
