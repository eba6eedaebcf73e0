#pragma once
// The category file format: writing a category model as the file's lines and reading the
// lines back into a model.
//
// Writing chooses the text encoding: Windows-1252 when every text of the category has a
// byte there (the file is then exactly the classic format), otherwise UTF-8 with a
// byte-order mark. Field contents (RTF) are written and read as raw bytes.
#include "storage/CategoryModel.h"
#include "storage/FileStamp.h"
#include "storage/TextEncoding.h"
#include "storage/TagReader.h"

#include <QByteArray>
#include <QString>

namespace storage {

// --- Writing ----------------------------------------------------------------------------

// Encoding the texts of a category (or of one page) need.
TextEncoding encodingFor(const Category &category);
TextEncoding encodingFor(const CategoryPage &page);

// Appends bytes as they are (nothing for an empty text).
inline void writeToStream(QByteArray &out, QByteArrayView bytes) { out.append(bytes); }

// Appends the page block of page at tab position tabPosition (1-based): from
// "        <Page id = \"P\" >" to "        </Page>", each line ended by CR LF. Texts are
// written in encoding; at most getNumberOfFields(design) fields are written (field 1 always).
void writePageBlock(int tabPosition, const CategoryPage &page, TextEncoding encoding, QByteArray &out);

// Appends the content lines of a field: the RTF bytes as they are, without trailing NUL
// bytes, every line ended by CR LF (a lone CR or LF becomes CR LF, a missing last line end
// is added).
void writeFieldContent(QByteArrayView rtf, QByteArray &out);

// The whole file of a non-empty category (with a UTF-8 byte-order mark when needed).
void writeCategoryContent(const Category &category, QByteArray &out);
// The five-line file of an empty category.
void writeEmptyCategoryContent(QByteArray &out);
// What a save writes: the five-line file when isCategoryEmpty, else the whole category.
QByteArray serializeCategory(const Category &category);
// The eleven-line empty category file (the five lines and six one-blank lines).
QByteArray emptyCategoryFileBytes();

// --- Reading ----------------------------------------------------------------------------

// Fills category from a line list positioned after "<QuilloryCategory>" (as loadTaggedFile
// leaves it). Used lines are marked in lines. Returns RESULT_LOADSAVEOKAY,
// RESULT_ERRORINDEX (a page line is missing, or a line the rules address lies outside the
// file; category then holds the pages read so far) or RESULT_ERRORPARSE (no page at all).
// Running out of memory throws std::bad_alloc: the file is not damaged for that.
TInternalLoadSaveState parseCategory(TaggedLines &lines, Category &category);

struct CategoryLoadResult {
    TInternalLoadSaveState state = RESULT_LOADSAVEOKAY; // of reading, or of parsing
    Category category;   // valid when state is RESULT_LOADSAVEOKAY
    FileStamp stamp;     // of the file as it was read
    ReadFailure failure; // why the file could not be read (RESULT_ERRORLOCKED)
};

// Reads and parses a category file (retry after retryDelayMs as loadTaggedFile does; at most
// maxBytes are read, see kMaxTaggedFileBytes). Running out of memory while parsing gives
// RESULT_ERRORLOCKED with ReadProblem::OutOfMemory.
CategoryLoadResult loadCategoryFile(const QString &path, int retryDelayMs,
                                    const RetryWait &wait = blockingWait,
                                    qint64 maxBytes = kMaxTaggedFileBytes);
// Parses category file bytes.
CategoryLoadResult readCategoryBytes(QByteArray bytes);

} // namespace storage
