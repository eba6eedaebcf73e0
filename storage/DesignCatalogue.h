#pragma once
// The design catalogue as the category format uses it (layout/PageDesigns.h).
#include <QString>
#include <QStringView>

namespace storage::designs {

inline constexpr int Undefined = 0;
inline constexpr int Freeform = 1;
inline constexpr int FourFieldsSquares = 11;
inline constexpr int Last = 25;

// "Error! DESIGN_UNDEFINED" for 0, "Error Design!" above 25.
QString name(int design);
// Exact, case-sensitive; 0 for any other text.
int byName(QStringView name);
// 64 for FREEFORM, 0 for 0 and above 25.
int fieldCount(int design);

} // namespace storage::designs
