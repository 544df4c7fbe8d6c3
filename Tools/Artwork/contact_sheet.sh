#!/bin/sh
# Renders every entry of Resources/Resources.txt and puts them on two contact sheets, on the
# dark and on the light background colour of the program, labelled "type/id".
#     contact_sheet.sh <Resources folder> <output folder>
# Pictures larger than 160 pixels are shown scaled down to 160.
set -eu
res=$1
out=$2
mkdir -p "$out/tiles"
grep -v '^[[:space:]]*#' "$res/Resources.txt" | grep -v '^[[:space:]]*$' |
while read -r type id src size; do
    w=${size%x*}
    h=${size#*x}
    png="$out/tiles/$(printf '%05d-%05d' "$type" "$id").png"
    case "$src" in
        *.svg) rsvg-convert -w "$w" -h "$h" -o "$png" "$res/$src" ;;
        *) cp "$res/$src" "$png" ;;
    esac
done
for theme in dark light; do
    if [ "$theme" = dark ]; then bg='#202020'; fg='#dddddd'; else bg='#e6e6e6'; fg='#222222'; fi
    set --
    for f in "$out"/tiles/*.png; do
        b=$(basename "$f" .png)
        t=$(echo "$b" | cut -d- -f1 | sed 's/^0*//'); i=$(echo "$b" | cut -d- -f2 | sed 's/^0*//')
        set -- "$@" -label "${t:-0}/${i:-0}" "$f"
    done
    montage -background "$bg" -fill "$fg" -pointsize 10 "$@" -geometry '160x160>+6+6' \
        -tile 12x "$out/contact-$theme.png"
done
echo "$out/contact-dark.png $out/contact-light.png"
