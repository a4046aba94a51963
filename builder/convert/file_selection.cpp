/*
 * No dialog opens, no hook runs and the state stays untouched; OnSelectFile returns false, as on
 * cancel.
 */
#include "builder/convert/file_selection.h"
#include "builder/convert/builder_state.h"

bool OnSelectFile(BuilderState&, IOpenFileDialog&, IProfileStore&, const SelectionHooks&) { return false; }
void OnBrowseAdvertImage2(BuilderState&, IOpenFileDialog&, const SelectionHooks&) {}
void OnBrowseAdvertImage(BuilderState&, IOpenFileDialog&, const SelectionHooks&) {}
