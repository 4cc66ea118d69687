#!/usr/bin/env bash
# Checks every #include of src/ against the layers' directions:
#   base <- fit <- dish <- tables <- sheets <- drawing <- app, files below drawing and services,
#   optics beside tables, analysis above both and below drawing (the flux picture), workbook
#   (the tables as a spreadsheet, through libxlsxwriter) on tables, the tools on top of what
#   they run;
#   inside app: toolkit <- about, build-window <- main-window <- main.cpp.
# A folder may include its own headers, the folders listed for it, and (where "qt" is
# listed) Qt's. Inside a folder the files (a header and its .cpp as one) must stand in
# layers too: no include cycle, direct or through others of the same folder.
# Prints each include against the direction and each cycle, and fails when there is one.
set -u
src=${1:?usage: check_includes.sh SRC_DIR}

declare -A allowed=(
  [base]=""
  [fit]="base"
  [dish]="fit base"
  [tables]="dish fit base"
  [sheets]="tables dish fit base"
  [optics]="dish fit base"
  [analysis]="tables optics dish fit base"
  [files]="base"
  [workbook]="tables dish fit base"
  [drawing]="sheets analysis tables optics dish fit base files qt"
  [plot]="dish fit base qt"
  [services]="files dish fit base qt"
  [app/toolkit]="plot services files dish fit base qt"
  [app/about]="app/toolkit plot services files dish fit base version qt"
  [app/build-window]="app/toolkit drawing workbook sheets analysis tables optics dish fit base files plot services version qt"
  [app/main-window]="app/about app/build-window app/toolkit drawing sheets analysis tables optics dish fit base files plot services version qt"
  [app]="app/main-window app/toolkit services version qt"
  [app/tools]="app/toolkit qt"
  [tools/common]="dish fit base files"
  [tools/orvanta-listing]="tools/common dish fit base files version"
  [tools/orvanta-build]="tools/common drawing workbook sheets analysis tables optics dish fit base files version qt"
)

folder_of() {  # the layer a path under src/ belongs to
  case $1 in
    tools/*/* | app/*/*) echo "${1%%/*}/$(cut -d/ -f2 <<<"$1")" ;;
    */*) echo "${1%%/*}" ;;
    *) echo "" ;;
  esac
}

bad=0
checked=0
declare -A uses=()  # "dir/Name" -> the names of its folder that it includes
declare -A via=()   # "dir/Name>Other" -> "File.cpp includes Other.h", for the report
while IFS= read -r -d '' file; do
  rel=${file#"$src"/}
  from=$(folder_of "$rel")
  [[ -n $from ]] || continue
  if [[ ! -v allowed[$from] ]]; then
    echo "$rel: folder $from has no place in the layers"
    bad=1
    continue
  fi
  ok=" $from ${allowed[$from]} "
  while IFS= read -r line; do
    checked=$((checked + 1))
    if [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<(Q[A-Za-z]*)[/\>] ]]; then
      target=qt
    elif [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
      inc=${BASH_REMATCH[1]}
      [[ $inc == */* ]] && dep=$inc || dep=${rel%/*}/$inc
      if [[ -f $src/$dep && ${dep%/*} == "${rel%/*}" && ${dep%.*} != "${rel%.*}" ]]; then
        uses[${rel%.*}]+=" ${dep%.*}"
        via[${rel%.*}>${dep%.*}]="${rel##*/} includes ${dep##*/}"
      fi
      case $inc in
        orvanta/Version.h) target=version ;;
        */*) target=$(folder_of "$inc") ;;
        *) continue ;;  # a header beside the file, or a generated .moc
      esac
    else
      continue
    fi
    if [[ $ok != *" $target "* ]]; then
      echo "$rel: $line  ($from may not include $target)"
      bad=1
    fi
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include' "$file")
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)

# Depth-first through each folder's includes: every include back to a name still on the
# path closes a cycle, printed from that name round to it again.
declare -A state=()  # absent: not reached; 1: on the path; 2: done
path=()
visit() {
  local name=$1 next i cycle
  state[$name]=1
  path+=("$name")
  for next in ${uses[$name]:-}; do
    if [[ ${state[$next]:-} == 1 ]]; then
      for ((i = ${#path[@]} - 1; i >= 0; i--)); do [[ ${path[i]} == "$next" ]] && break; done
      cycle=""
      for ((; i < ${#path[@]} - 1; i++)); do cycle+="${via[${path[i]}>${path[i + 1]}]}, "; done
      echo "${name%/*}: include cycle: $cycle${via[$name>$next]}"
      bad=1
    elif [[ -z ${state[$next]:-} ]]; then
      visit "$next"
    fi
  done
  state[$name]=2
  unset 'path[${#path[@]}-1]'
}
for name in $(printf '%s\n' "${!uses[@]}" | sort); do
  [[ -n ${state[$name]:-} ]] || visit "$name"
done

if [[ $checked -eq 0 ]]; then
  echo "no includes found under $src" >&2
  exit 1
fi
exit $bad
