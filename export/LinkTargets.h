#pragma once
// Which link targets a document written for other programs (an export, the HTML of a copy) may
// carry as live links: web, FTP, mail and file addresses. Anything else (javascript:, vbscript:,
// data: and every scheme a browser or viewer might run or open on a click, or a target without
// a scheme, which the reader would resolve against wherever the document ends up) is written as
// its shown text alone.
#include <QString>
#include <optional>

namespace exporter {

// The target as a live link may carry it, or nothing when it must not be one. The scheme is
// judged as a browser reads the target: blanks and control characters at either end are
// dropped and tabs and line breaks inside removed first (they are not written either; other
// control characters inside are percent-encoded), and the scheme's letters count in any case.
// A target whose scheme holds anything else (an entity such as "java&#115;cript:", a control
// character) has no scheme at all and is refused.
std::optional<QString> liveLinkTarget(const QString &href);

} // namespace exporter
