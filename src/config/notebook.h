// The notebook kept beside the log (.NOT): notes of calls and remarks.
#pragma once
#include <string_view>

void CreateNotebook();
void LoadNotebook();
// The same from the file's contents (the loader that LoadNotebook and the fuzz target use).
void LoadNotebookBytes(std::string_view contents);
void SaveNotebook();
void ShowNotebook();
