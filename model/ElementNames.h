#pragma once
// Names of page elements: "page" + N + "Title", "page" + N + "de" + M, "page" + N + "rich" + M.
#include "model/PageLayout.h"

#include <QString>

enum class ElementKind { TitleLine = 0, DescriptionLine = 1, TextField = 2 };

inline constexpr int kMaxPages = MaxPageCount;
inline constexpr int kMaxFields = MaxFieldCount;

namespace ElementNames {
QString titleLine(int page);
QString descriptionLine(int page, int field);
QString textField(int page, int field);
QString notebookPage(int page); // "Page" + N

// Page number from positions 5 and 6 of the name (one or two digits), -1 if position 5 is
// not a digit.
int pageNumber(const QString &name);
// Field number from up to three trailing digits; -1 when the last character is not a digit.
// Title lines are not passed here (their number is always 1).
int trailingNumber(const QString &name);
} // namespace ElementNames
