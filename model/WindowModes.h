#pragma once
// Modes of the window that key handling and commands ask about.

// What is being renamed in place in the rename box, if anything.
enum class RenameMode { None, CategoryName, PageName };

// The search box's search through the category: idle, running (steps being taken), or a hit
// shown (the next search continues after it).
enum class SearchState { Idle, Running, Found };
