// The notebook kept beside the log (.NOT): notes of calls and remarks.
#pragma once

void CreateNotebook();
void LoadNotebook();
void SaveNotebook();
void ShowNotebook();
