#!/usr/bin/env bash
# Checks the shape of the code base that the main window's design asks for:
#   a) app/MainWindow.h declares "class MainWindow final", with no public data members and at most
#      20 public member functions (constructor and destructor included);
#   b) no file of a feature folder includes app/MainWindow.h;
#   c) no parameter or member of type MainWindow& or MainWindow* outside app/;
#   d) no function declared in a header is named like a control or an event handler (mnu..., pmn...,
#      edt..., ctl..., rtf..., tbn..., img..., ntb..., Form..., AdvTabSet..., ComboBox..., ...Click,
#      ...Popup);
#   e) every command id of the command table (app/Commands.cpp) is there once, no command is a
#      second copy of another (its id plus "2" or "_2"), and every id a menu lists is a command or
#      a menu of the table.
# Usage: scripts/check-architecture.sh [source root]   (default: the current folder)
# Prints what it finds for each check; exit code 0 when all pass, 1 otherwise.
set -u -o pipefail

root=${1:-.}
cd "$root" || { echo "check-architecture: no folder $root" >&2; exit 1; }

failed=0
report() { # name, findings (may be empty)
    local name=$1 findings=$2
    if [[ -z "$findings" ]]; then
        echo "PASS $name"
    else
        echo "FAIL $name"
        sed 's/^/    /' <<<"$findings"
        failed=1
    fi
}

# Source files of the project: no build folders, no tests, benchmarks, fuzzers or generated files.
project_files() { # extensions as find -name patterns
    find . \( -path ./.git -o -path './build*' -o -path ./tests -o -path ./bench -o -name '*_autogen' \
              -o -name CMakeFiles -o -exec test -e '{}/CMakeCache.txt' \; \) -prune \
           -o -type f \( "$@" \) -print | sed 's|^\./||' | LC_ALL=C sort
}

# Removes // and /* */ comments and the text of string literals (kept as "") from C++ text.
strip_comments='
function strip(line,    out, i, c, n) {
    out = ""; n = length(line)
    for (i = 1; i <= n; i++) {
        c = substr(line, i, 1)
        if (inBlock) {
            if (c == "*" && substr(line, i + 1, 1) == "/") { inBlock = 0; i++ }
            continue
        }
        if (inString) {
            if (c == "\\") { i++; continue }
            if (c == "\"") { inString = 0; out = out c }
            continue
        }
        if (c == "/" && substr(line, i + 1, 1) == "/") break
        if (c == "/" && substr(line, i + 1, 1) == "*") { inBlock = 1; i++; continue }
        if (c == "\"") { inString = 1 }
        if (c == "'"'"'" && substr(line, i + 2, 1) == "'"'"'") { out = out "'"'"' '"'"'"; i += 2; continue }
        out = out c
    }
    return out
}'

# ---------------------------------------------------------------- a) MainWindow's public interface
check_main_window() {
    local header=app/MainWindow.h
    if [[ ! -f $header ]]; then
        echo "$header is missing"
        return
    fi
    grep -Eq '^[[:space:]]*class[[:space:]]+MainWindow[[:space:]]+final([[:space:]]|:|$)' "$header" \
        || echo "$header does not declare \"class MainWindow final\""
    awk "$strip_comments"'
    function trim(s) { sub(/^[[:space:]]+/, "", s); sub(/[[:space:]]+$/, "", s); return s }
    # The part of a declaration before its initializer or body, with template heads removed.
    function head(s,    i, c, angle, out) {
        sub(/^template[[:space:]]*<[^>]*>[[:space:]]*/, "", s)
        out = ""; angle = 0
        for (i = 1; i <= length(s); i++) {
            c = substr(s, i, 1)
            if (c == "<") angle++
            else if (c == ">" && angle > 0) angle--
            else if (angle == 0 && (c == "{" || (c == "=" && out !~ /operator[[:space:]]*[-+*\/%^&|<>!=]*$/))) break
            out = out c
        }
        return out
    }
    # Whether a declaration head declares a function: a "(" outside template arguments.
    function isFunction(h,    i, c, angle) {
        if (h ~ /(^|[^[:alnum:]_])operator([^[:alnum:]_]|$)/) return 1
        angle = 0
        for (i = 1; i <= length(h); i++) {
            c = substr(h, i, 1)
            if (c == "<") angle++
            else if (c == ">" && angle > 0) angle--
            else if (c == "(" && angle == 0) return 1
        }
        return 0
    }
    # The declared name: before the first "(" outside template arguments (a function), or the
    # last name before an array bound (data).
    function nameOf(h, fn,    m, i, c, angle) {
        m = h
        if (fn) {
            angle = 0
            for (i = 1; i <= length(h); i++) {
                c = substr(h, i, 1)
                if (c == "<") angle++
                else if (c == ">" && angle > 0) angle--
                else if (c == "(" && angle == 0) { m = substr(h, 1, i - 1); break }
            }
            m = trim(m)
            if (match(m, /operator.*$/)) return substr(m, RSTART)
        } else {
            sub(/[[:space:]]*(\[.*)?$/, "", m)
        }
        m = trim(m); sub(/.*[^[:alnum:]_~]/, "", m)
        return m
    }
    function finish(    s, h, fn) {
        s = trim(stmt); stmt = ""
        gsub(/[[:space:]]+/, " ", s)
        if (s == "" || access == "") return
        if (s ~ /^(using|friend|enum|class|struct|union|typedef|static_assert|Q_[A-Z_]+)([^[:alnum:]_]|$)/) return
        h = head(s); fn = isFunction(h)
        if (access != "public") return
        if (fn) functions[++nf] = nameOf(h, 1)
        else data[++nd] = nameOf(h, 0)
    }
    !inClass {
        if ($0 ~ /^[[:space:]]*class[[:space:]]+MainWindow([[:space:]]|:|$)/ && $0 !~ /;[[:space:]]*$/) {
            inClass = 1; depth = 0; paren = 0; access = "private"; stmt = ""; found = 1
        } else next
    }
    {
        line = strip($0)
        if (depth == 1 && trim(stmt) == "") {
            if (line ~ /^[[:space:]]*(public|protected|private)([[:space:]]+(Q_SLOTS|slots))?[[:space:]]*:[^:]?/) {
                access = line; sub(/^[[:space:]]*/, "", access); sub(/[[:space:]:].*/, "", access)
                next
            }
            if (line ~ /^[[:space:]]*(Q_SIGNALS|signals)[[:space:]]*:/) { access = "public"; next }
            if (line ~ /^[[:space:]]*Q_[A-Z_]+(\(.*\))?[[:space:]]*$/) next
        }
        for (i = 1; i <= length(line); i++) {
            c = substr(line, i, 1)
            # braces inside parentheses (default arguments) neither open a body nor end a statement
            if (c == "(") paren++
            else if (c == ")" && paren > 0) paren--
            if (paren > 0 && depth >= 1) { stmt = stmt c; continue }
            if (c == "{") {
                depth++
                if (depth == 1) continue
            } else if (c == "}") {
                depth--
                if (depth == 0) { inClass = 0; done = 1; break }
                if (depth == 1) { stmt = stmt c; finish(); continue }
            } else if (c == ";" && depth == 1) {
                finish(); continue
            }
            if (depth >= 1) stmt = stmt c
        }
        if (depth >= 1) stmt = stmt " "
        if (done) exit
    }
    END {
        if (!found) { print "no class MainWindow found"; exit }
        if (nd > 0) {
            list = ""; for (i = 1; i <= nd; i++) list = list (i > 1 ? ", " : "") data[i]
            printf "%d public data members (0 allowed): %s\n", nd, list
        }
        if (nf > 20) {
            list = ""; for (i = 1; i <= nf; i++) list = list (i > 1 ? ", " : "") functions[i]
            printf "%d public member functions (at most 20): %s\n", nf, list
        }
    }' "$header"
}

# ---------------------------------------------------------------- b) feature folders and MainWindow.h
check_includes() {
    local dirs=() d
    for d in editing export freeform layout model navigation recovery settings storage; do
        [[ -d $d ]] && dirs+=("$d")
    done
    ((${#dirs[@]})) || return 0
    grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](\.\./)*(app/)?MainWindow\.h[">]' \
        --include='*.h' --include='*.cpp' "${dirs[@]}" | LC_ALL=C sort || true
}

# ---------------------------------------------------------------- c) MainWindow& and MainWindow* outside app/
check_window_references() {
    local f
    project_files -name '*.h' -o -name '*.cpp' | grep -v '^app/' | while read -r f; do
        awk -v file="$f" "$strip_comments"'
        {
            line = strip($0)
            # a parameter: after "(" or ","; a member: a declaration statement of its own in a
            # header, or one named m_... in a source file
            if (line ~ /[(,][[:space:]]*(const[[:space:]]+)?MainWindow[[:space:]]*[&*]/)
                printf "%s:%d: parameter: %s\n", file, FNR, line
            else if (line ~ /(^|[{;:])[[:space:]]*(const[[:space:]]+)?MainWindow[[:space:]]*(const[[:space:]]*)?[&*][[:space:]]*(const[[:space:]]+)?[[:alnum:]_]+[[:space:]]*(=[^;]*|\{[^;]*\})?;/ \
                     && (file ~ /\.h$/ || line ~ /[&*][[:space:]]*m_[[:alnum:]_]+/))
                printf "%s:%d: member: %s\n", file, FNR, line
        }' "$f" | sed 's/[[:space:]]\+/ /g'
    done
}

# ---------------------------------------------------------------- d) control and handler names
check_function_names() {
    local f
    project_files -name '*.h' | while read -r f; do
        awk -v file="$f" "$strip_comments"'
        {
            line = strip($0)
            # a declaration: a type, then the name and "(" (calls in inline bodies are no
            # declarations: they follow "return", "{", "=", "." or "->")
            if (line !~ /^[[:space:]]*((virtual|static|inline|constexpr|explicit|friend|Q_INVOKABLE)[[:space:]]+)*[[:alpha:]_][[:alnum:]_:<>,]*([[:space:]]*[*&]+[[:space:]]*|[[:space:]]+)[[:alpha:]_][[:alnum:]_]*[[:space:]]*\(/)
                next
            if (line ~ /^[[:space:]]*(return|co_return|else|case|delete|new|throw|goto|Q_EMIT|emit)[[:space:]]/) next
            s = line; sub(/[[:space:]]*\(.*/, "", s); sub(/.*[^[:alnum:]_]/, "", s)
            if (s ~ /^((mnu|pmn|edt|ctl|rtf|tbn|img|ntb|Form)[A-Z]|AdvTabSet|ComboBox)/ || s ~ /(Click|Popup)$/)
                printf "%s:%d: %s\n", file, FNR, s
        }' "$f"
    done
}

# ---------------------------------------------------------------- e) the command table
check_commands() {
    local table=app/Commands.cpp
    [[ -f $table ]] || { echo "$table is missing"; return; }
    # Rows of the command table and of the menu table: the first string of each row.
    local commands menus listed
    commands=$(awk '/kCommands\[\][[:space:]]*=[[:space:]]*\{/ { on = 1; next } on && /^[[:space:]]*};/ { on = 0 }
                    on && /^[[:space:]]*\{"/ { s = $0; sub(/^[[:space:]]*\{"/, "", s); sub(/".*/, "", s); print s }' "$table")
    menus=$(awk '/kMenus\[\][[:space:]]*=[[:space:]]*\{/ { on = 1; next } on && /^[[:space:]]*};/ { on = 0 }
                 on && /^[[:space:]]*\{"/ { s = $0; sub(/^[[:space:]]*\{"/, "", s); sub(/".*/, "", s); print s }' "$table")
    # Every id a menu lists (the strings of the menu table after each row's id and text).
    listed=$(awk '/kMenus\[\][[:space:]]*=[[:space:]]*\{/ { on = 1; next } on && /^[[:space:]]*};/ { on = 0 }
                  on { line = $0; sub(/^[[:space:]]*\/\/.*/, "", line)
                       n = split(line, parts, "\""); start = 2
                       # a row: its id, then its text when it has one, then the entries
                       if (line ~ /^[[:space:]]*\{"/) start = (parts[3] ~ /^,[[:space:]]*$/) ? 6 : 4
                       for (i = start; i <= n; i += 2) { k = split(parts[i], ids, " "); for (j = 1; j <= k; j++) print ids[j] } }' \
                 "$table" | grep -vx -- '-' || true)
    if [[ -z $commands ]]; then
        echo "no rows found in the command table kCommands of $table"
        return
    fi
    local all dup id
    all=$(printf '%s\n%s\n' "$commands" "$menus" | grep -v '^$')
    dup=$(LC_ALL=C sort <<<"$all" | uniq -d)
    [[ -n $dup ]] && sed 's/^/id more than once in the tables: /' <<<"$dup"
    while read -r id; do
        [[ -z $id ]] && continue
        if grep -qx -- "${id}2" <<<"$all" || grep -qx -- "${id}_2" <<<"$all"; then
            echo "second copy of $id: $(grep -x -- "${id}2\|${id}_2" <<<"$all" | head -1)"
        fi
    done <<<"$all"
    while read -r id; do
        [[ -z $id ]] && continue
        grep -qx -- "$id" <<<"$all" || echo "a menu lists $id, which is not in the tables"
    done < <(LC_ALL=C sort -u <<<"$listed")
}

report "a) app/MainWindow.h: class MainWindow final, no public data, at most 20 public functions" "$(check_main_window)"
report "b) no feature folder includes app/MainWindow.h" "$(check_includes)"
report "c) no MainWindow& or MainWindow* parameter or member outside app/" "$(check_window_references)"
report "d) no header declares a function named like a control or event handler" "$(check_function_names)"
report "e) every command id is in the command table once, without second copies" "$(check_commands)"
exit $failed
