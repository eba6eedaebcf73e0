#!/usr/bin/env bash
# The README's screenshots: the real program under Xvfb and openbox on a small category (a grid
# page with formatted text, a list and a link, a freeform page, two more pages). Saves into
# OUTDIR: main_window.png (the grid page), freeform.png (the freeform page), element_menu.png
# (the element menu of a field with its colour submenu) and full_page.png (a field in the
# full-page view), each the window with its frame, palette-reduced.
# Usage: readme_shots.sh QUILLORY XCLOSE OUTDIR
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_begin "$@"
folder="$HOME/Documents/Quillory Editor"

first_run_and_exit
python3 - "$folder/Notes.qlw" <<'PY'
import sys

def field(n, rtf, description=None, background="clWhite", rect=None):
    lines = [f'            <Field id = "{n}" >', '                <FieldConfiguration>',
             '                    <FieldFieldType>                     = "RICHEDIT" </FieldFieldType>',
             f'                    <FieldDescriptionLineVisible>         = "{"TRUE" if description else "FALSE"}" </FieldDescriptionLineVisible>']
    if description:
        lines += [f'                    <FieldDescriptionLine>                = "{description}" </FieldDescriptionLine>',
                  '                    <FieldDescriptionLineFontColor>       = "clNavy" </FieldDescriptionLineFontColor>',
                  '                    <FieldDescriptionLineBackgroundColor> = "clWhite" </FieldDescriptionLineBackgroundColor>']
    lines += ['                    <FieldFontColor>                     = "ClBlack" </FieldFontColor>',
              f'                    <FieldBackgroundColor>               = "{background}" </FieldBackgroundColor>',
              '                    <FieldImportance>                    = "AVERAGE" </FieldImportance>',
              '                    <FieldWordWrap>                      = "AUTOMATIC" </FieldWordWrap>',
              '                </FieldConfiguration>']
    if rect:
        lines += ['                <FieldPositon>'] + [f'                    <{k}>{" " * (6 - len(k))} = "{v}" </{k}>'
                  for k, v in zip(("Left", "Top", "Width", "Height"), rect)] + ['                </FieldPositon>']
    lines += ['                <FieldIsEmpty> = "FALSE" </FieldIsEmpty>', '                <FieldContent>',
              '{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fnil\\fcharset2 Symbol;}}'
              '{\\colortbl ;\\red192\\green0\\blue0;\\red0\\green112\\blue192;\\red0\\green128\\blue0;}',
              '\\pard\\f0\\fs22 ' + rtf, '}', '                </FieldContent>', '            </Field>']
    return lines

def page(n, name, title, design, fields):
    lines = [f'        <Page id = "{n}" >', '            <PageConfiguration>',
             f'                <PageName>                              = "{name}" </PageName>',
             f'                <PageDescriptionLineVisible>            = "TRUE" </PageDescriptionLineVisible>',
             f'                <PageDescriptionLineText>               = "{title}" </PageDescriptionLineText>',
             '                <PageDescriptionLineFontColor>          = "clNavy" </PageDescriptionLineFontColor>',
             '                <PageDescriptionLineBackgroundColor>    = "$00F7EBDD" </PageDescriptionLineBackgroundColor>',
             f'                <PageDesign>                            = "{design}" </PageDesign>',
             '                <PageFloating>                          = "FALSE" </PageFloating>',
             '            </PageConfiguration>']
    for f in fields:
        lines += f
    return lines + ['        </Page>']

bullet = '\\pard{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\\'b7}}\\fi-360\\li720{\\pntext\\f1\\\'b7\\tab}'
pages = [
    page(1, "Projects", "Projects this spring", "FOUR_FIELDS_SQUARES", [
        field(1, '\\b Garden\\b0\\par Plant the tomatoes after the \\i last frost\\i0 .\\par ' + bullet + 'Seeds: basil, chard, beans\\par '
              + bullet + 'Repair the fence\\par ' + bullet + '\\cf3 Order compost\\cf0\\par', "Garden", "$00E6F5E6"),
        field(2, '\\b Website\\b0\\par Drafts live at www.example.org/drafts\\par \\cf1\\b Deadline: Friday\\b0\\cf0\\par '
              'Ask Maria about the photos.\\par', "Website"),
        field(3, bullet + 'The Name of the Rose\\par ' + bullet + 'A Pattern Language\\par ' + bullet + '\\strike Dune\\strike0\\par',
              "Reading list", "$00D7F5FF"),
        field(4, '\\cf2 Call the plumber back\\cf0  (Tuesday, 9:00)\\par \\ul Renew the passport\\ulnone\\par', "Calls"),
    ]),
    page(2, "Board", "Ideas board", "FREEFORM", [
        field(1, '\\b Trip to Lisbon\\b0\\par Tram 28, the Alfama, a day in Sintra.\\par', "Travel", "$00D7F5FF", (200, 1400, 4200, 3000)),
        field(2, 'Blog post: \\i why plain text notes last\\i0\\par', "Writing", "clWhite", (4800, 1400, 5000, 1700)),
        field(3, bullet + 'Bike lights\\par ' + bullet + 'New kettle\\par', "To buy", "$00E6F5E6", (4800, 4300, 3000, 3000)),
        field(4, '\\cf1 Birthday: Anna, 14 May\\cf0\\par', None, "$00F0F0F0", (200, 5600, 4200, 1700)),
    ]),
    page(3, "Recipes", "Recipes", "TWO_FIELDS_VERTICAL", [
        field(1, '\\b Pancakes\\b0\\par 200 g flour, 2 eggs, 300 ml milk.\\par', "Breakfast"),
        field(2, '\\b Lentil soup\\b0\\par Onion, carrot, red lentils, cumin.\\par', "Dinner"),
    ]),
    page(4, "Travel", "Travel", "ONE_FIELD", [field(1, 'Passport number is in the drawer.\\par')]),
]
lines = ['<?xml version="1.0" encoding="ISO-8859-1"?>', '<!-- Quillory Category 1.0 - Do not change! -->',
         '<QuilloryCategory>', '<QuilloryCategoryIsEmpty> = "FALSE" </QuilloryCategoryIsEmpty>', '',
         '    <CategoryConfiguration>', '        <CategoryInformation>',
         '            <categoryName>               = "Notes" </categoryName>',
         '            <categoryVersion>            = "2.6 Editor English (64bit)" </categoryVersion>',
         '            <categoryImportance>         = "AVERAGE" </categoryImportance>',
         '            <categoryPasswordProtection> = "FALSE" </categoryPasswordProtection>',
         '        </CategoryInformation>', '    </CategoryConfiguration>', '', '    <CategoryContent>']
for p in pages:
    lines += p
lines += ['    </CategoryContent>', '', '</QuilloryCategory>']
open(sys.argv[1], 'wb').write(('\r\n'.join(lines) + '\r\n').encode('cp1252'))
PY

"$quillory" "$folder/Notes.qlw" & pid=$!
win=$(wait_window $pid "Notes.qlw - Quillory Editor") || fail "no main window"
place_window "$win" 0 0 1024 680
sleep 1

# The window with its frame, palette-reduced, as OUTDIR/$1.png.
shot() {
  local x y w h l r t b
  read -r x y w h < <(window_geometry "$win")
  read -r l r t b < <(xprop -id "$win" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  import -window root -crop "$((w + l + r))x$((h + t + b))+$((x - l))+$((y - t))" +repage "$out/$1.raw.png"
  convert "$out/$1.raw.png" -strip +dither -colors 256 -define png:compression-level=9 "$out/$1.png"
  rm -f "$out/$1.raw.png"
  echo "$out/$1.png: $(stat -c %s "$out/$1.png") bytes"
}

read -r wx wy ww wh < <(window_geometry "$win")
# A click on the page's title line leaves no caret in a field.
click_in "$win" $((ww / 2)) 52
sleep 0.5
shot main_window

# The element menu of the "Website" field and its colour submenu.
xdotool mousemove $((wx + ww * 11 / 20)) $((wy + wh / 3)) click 3
sleep 0.6
xdotool key c
sleep 0.6
shot element_menu
xdotool key Escape Escape
sleep 0.3

# The "Reading list" field over the whole page.
click_in "$win" $((ww / 4)) $((wh * 3 / 4))
sleep 0.3
xdotool key ctrl+space
sleep 0.8
shot full_page
xdotool key ctrl+space
sleep 0.5

# The freeform page.
click_in "$win" 157 $((wh - 24))
sleep 0.5
click_in "$win" $((ww / 2)) 52
sleep 0.5
shot freeform

kill -TERM $pid
wait_exit $pid || fail "the program did not end"
echo "screenshots in $out"
