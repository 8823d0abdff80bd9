#!/usr/bin/env bash
# The layers' include rules, checked over the sources:
#   tv/        the framework: only itself;
#   tv base    (geometry, collections, message-box options, UTF-8 text, screen codes'
#              characters, file-name patterns): only itself;
#   disk/      only itself, the framework's base and the DCM codec that it shares
#              with dcmtoatr (which includes nothing of Korvan);
#   views/     the framework, the disk layer and itself; its row text (rowtext) only
#              the disk layer and the base;
#   convert/   the framework, the disk layer, views and itself; its plain part (the
#              copy-out walks, PC files, temporary files and private directories, child
#              programs, the program's directory) only the disk layer, the base and itself;
#   app/       everything but the tests;
#   kvdisk/    the command line: the disk layer, the base, the row text, the plain
#              part of convert, the converters' shared text rules (tools/common),
#              the analysis of binary load files (tools/loadfile, for ls) and
#              itself, never the framework's screen;
#   tools/X/   nothing of Korvan (only the tools' own shared steps in tools/common/
#              and the analysis of binary load files in tools/loadfile/);
#   volumes    a file system's layout and state headers (its on-disk layout, its
#              map walks, its write record) are included by that file system's
#              own files only (disk/ados*, disk/mydos*, disk/sparta* and their
#              checkers; the DOS 2 family's directory and link layout by the
#              family's, disk/dos2* among them); its class header by the disk
#              layer only: everything else asks TVolume;
# the terminal library is included by the terminal backend only, the floppy
# driver's interface by the floppy backend only and the console font interface
# by the console-font backend only.
# Prints each breach and fails when there is one.
set -u
cd "$(dirname "$0")/.." || exit 2
status=0
base='tv/(geometry|collection|sortedcoll|msgopts|utf8|codepage|strformat|wildmatch)\.h'
rowtext='views/rowtext\.h'
convertbase='convert/(copyout|exepath|launch|pcfile|privatedir|tempfile)\.h'
dcmcodec='tools/dcmtoatr/dcm(decode|encode|format)\.h'

# quoted includes of FILE as repository paths (a bare "x.h" is a file of its own folder)
includes() {
  local file=$1 dir
  dir=$(dirname "$file")
  sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file" |
    while read -r inc; do
      case $inc in
        */*) [ -e "$dir/$inc" ] && realpath --relative-to=. "$dir/$inc" || echo "$inc" ;;
        *) echo "$dir/$inc" ;;
      esac
    done
}

check() {  # FILES-GLOB-DIR ALLOWED-REGEX WHAT
  local dir=$1 allowed=$2 what=$3 f inc
  while IFS= read -r -d '' f; do
    while read -r inc; do
      [[ $inc =~ ^($allowed)$ ]] || { echo "$f includes $inc: $what"; status=1; }
    done < <(includes "$f")
  done < <(find "$dir" \( -name '*.cpp' -o -name '*.h' \) -not -path '*/demo/*' -print0)
}

check tv 'tv/[^/]+' "the framework includes only itself"
for f in tv/geometry.h tv/collection.h tv/collection.cpp tv/sortedcoll.h tv/sortedcoll.cpp tv/msgopts.h tv/utf8.h tv/utf8.cpp \
         tv/codepage.h tv/codepage.cpp tv/strformat.h tv/strformat.cpp tv/wildmatch.h tv/wildmatch.cpp; do
  [ -e "$f" ] || continue
  while read -r inc; do
    [[ $inc =~ ^($base)$ ]] || { echo "$f includes $inc: the framework's base includes only itself"; status=1; }
  done < <(includes "$f")
done
check disk "disk/[^/]+|$base|$dcmcodec" "the disk layer includes only itself, the framework's base and the DCM codec"
check views 'tv/[^/]+|disk/[^/]+|views/[^/]+' "views include the framework, the disk layer and themselves"
check convert 'tv/[^/]+|disk/[^/]+|views/[^/]+|convert/[^/]+' "convert includes no application"
check app '(tv|disk|views|convert|app)/[^/]+' "the application includes no tests"
# kvdisk ls lists a binary load file's segments and vectors by Brakken's own
# analysis (tools/loadfile), which links nothing of Korvan, rather than by a
# second reading of the format.
loadfile='tools/loadfile/[^/]+'
check kvdisk "kvdisk/[^/]+|disk/[^/]+|$base|$rowtext|$convertbase|tools/common/[^/]+|$loadfile" \
  "the command line includes the disk layer, the row text and the plain part of convert, never the screen"

# Files that have no screen behind them, though their folders' other files do.
plain() {  # ALLOWED-REGEX WHAT FILE...
  local allowed=$1 what=$2 f inc
  shift 2
  for f in "$@"; do
    [ -e "$f" ] || continue
    while read -r inc; do
      [[ $inc =~ ^($allowed)$ ]] || { echo "$f includes $inc: $what"; status=1; }
    done < <(includes "$f")
  done
}
plain "disk/[^/]+|$base|$rowtext" "the row text has no screen" views/rowtext.h views/rowtext.cpp
plain "disk/[^/]+|$base|$convertbase" "the plain part of convert has no screen" \
  convert/{copyout,exepath,launch,pcfile,privatedir,tempfile}.{h,cpp}
# A volume's internals stay its own: FAMILIES are the prefixes of its files
# (a|b), HEADERS its internal headers.
volume_internals() {  # FAMILIES HEADER...
  local families=$1 f inc h base
  shift
  while IFS= read -r -d '' f; do
    base=$(basename "$f")
    [[ $f == disk/* && $base =~ ^(fscheck_)?($families) ]] && continue
    while read -r inc; do
      for h in "$@"; do
        [ "$inc" = "disk/$h" ] && { echo "$f includes $inc: only the ${families//|/, } volumes' own files may"; status=1; }
      done
    done < <(includes "$f")
  done < <(find disk app views convert kvdisk tools \( -name '*.cpp' -o -name '*.h' \) -print0)
}
volume_internals 'ados|mydos|dos2' adoslayout.h
volume_internals ados adosvtoc.h
volume_internals mydos mydoslayout.h
volume_internals sparta spartalayout.h spartamap.h spartatables.h
# The volumes' classes belong to the disk layer: the other layers ask TVolume.
while IFS= read -r f; do
  case $f in disk/*) ;; *) echo "$f includes a volume's class: ask TVolume (disk/volume.h)"; status=1 ;; esac
done < <(grep -rlE '#[[:space:]]*include[[:space:]]*"disk/(ados|mydos|sparta|raw)volume\.h"' --include='*.cpp' --include='*.h' \
           app views convert kvdisk tools)

for t in tools/*/; do
  t=${t%/}
  check "$t" "$t/[^/]+|tools/common/[^/]+|tools/loadfile/[^/]+" "a tool links nothing of Korvan"
done

# The terminal library belongs to the terminal backend.
while IFS= read -r f; do
  case $f in
    tv/terminal.cpp|tv/termcolours.cpp|tv/termkeys.cpp) ;;
    *) echo "$f includes ncurses: only the terminal backend may"; status=1 ;;
  esac
done < <(grep -rlE '#[[:space:]]*include[[:space:]]*<(n?curses|term)\.h>|<ncursesw/' --include='*.cpp' --include='*.h' \
           tv disk app views convert tools kvdisk)

# The kernel interfaces belong to their one backend file each.
only_in() {  # FILE HEADER-REGEX WHAT
  local allowed=$1 pattern=$2 what=$3 f
  while IFS= read -r f; do
    [ "$f" = "$allowed" ] || { echo "$f includes $what: only $allowed may"; status=1; }
  done < <(grep -rlE "#[[:space:]]*include[[:space:]]*<($pattern)>" --include='*.cpp' --include='*.h' \
             tv disk app views convert tools kvdisk)
}
only_in disk/floppylinux.cpp 'linux/fd\.h|linux/fdreg\.h' "the floppy driver's interface"
only_in convert/consolekernel.cpp 'linux/kd\.h' "the console font interface"
exit $status
