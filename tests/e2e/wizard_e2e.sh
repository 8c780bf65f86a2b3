#!/usr/bin/env bash
# End-to-end suite: runs the built tool as a user would, in a throwaway
# sandbox, and checks the exit status, the silence, and the whole file tree
# afterwards: the six wizard files byte for byte, and nothing else changed.
#
#   wizard_e2e.sh native BUILD_DIR   the native tool with its POSIX stand-in
#   wizard_e2e.sh wine BUILD_DIR     the WizardSetup.exe of that Windows build
#                                    (the product, or its 64-bit twin) under
#                                    Wine, in a private 64-bit prefix, run as
#                                    an unprivileged user so that read-only
#                                    files hold; also its MSI, upgraded to
#                                    the next version. The product is
#                                    skipped (77) where 32-bit code cannot
#                                    run.
# WIZARDSETUP_SCENARIO=TEXT runs only the scenarios whose names hold TEXT,
# such as "switches in any case".
set -u
usage="usage: wizard_e2e.sh native|wine BUILD_DIR"
mode=${1:?$usage}
build=$(cd "${2:?$usage}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
samples=$here/../sample_wizards
if [ "$mode" = wine ]; then
  # shellcheck source=cmake/build_facts.sh.in
  source "$build/build_facts.sh"
fi

# shellcheck source-path=SCRIPTDIR source=sandbox.sh
source "$here/sandbox.sh"
# shellcheck source-path=SCRIPTDIR source=expected_files.sh
source "$here/expected_files.sh"
if [ "$mode" = wine ] && [ "$bits" = 32 ] && ! i386_runs; then
  echo "SKIPPED: the 32-bit WizardSetup.exe is not run: $(i386_missing)"
  exit 77
fi

# Wine lets root overwrite read-only files, as Windows never does, so the
# suite runs as the unprivileged user nobody, from a copy that user owns.
if [ "$mode" = wine ] && [ "$(id -u)" -eq 0 ]; then
  staged=$(mktemp -d "${TMPDIR:-/tmp}/wizard-wine.XXXXXX")
  trap 'rm -rf "$staged"' EXIT
  trap 'exit 143' INT TERM
  mkdir -p "$staged/e2e" "$staged/build/tests/e2e" \
    "$staged/build/tests/packages" "$staged/home"
  cp "$here"/*.sh "$staged/e2e/"
  cp -r "$samples" "$staged/"
  cp "$build/WizardSetup.exe" "$build"/*.ico "$build/build_facts.sh" "$staged/build/"
  cp "$build"/tests/e2e/*.exe "$staged/build/tests/e2e/"
  cp -r "$build"/tests/packages/*.msi "$build"/tests/packages/*-stage \
    "$staged/build/tests/packages/"
  chown -R 65534:65534 "$staged"
  setpriv --reuid=65534 --regid=65534 --clear-groups \
    env -i PATH="$PATH" HOME="$staged/home" TMPDIR="$staged" \
    WIZARDSETUP_NO_I386="${WIZARDSETUP_NO_I386:-}" \
    WIZARDSETUP_SCENARIO="${WIZARDSETUP_SCENARIO:-}" \
    bash "$staged/e2e/wizard_e2e.sh" wine "$staged/build"
  exit
fi

open_sandbox "$mode" "$build"
trap close_sandbox EXIT
# A time limit or Ctrl-C says where it stopped the suite.
trap 'printf "not ok - %s: stopped by a signal at: %s\n" "${current:-the set-up}" "${step:-the set-up}"; exit 143' INT TERM
runs=$tool_binary
[ "$mode" = wine ] && runs="$runs ($bits-bit) under $wine_loader"
echo "$mode suite runs $runs as $(id -un 2>/dev/null || echo "uid $(id -u)") (uid $(id -u))"

passed=0
failed=0
current=""
step=""
selected=yes

# --- reporting -------------------------------------------------------------

# A scenario whose set-up failed stops there, failed once, naming the step.
set_up_held() {
  [ -n "${sandbox_broken:-}" ] || return 0
  failed=$((failed + 1))
  printf 'not ok - %s: the set-up, %s\n' "$current" "$sandbox_broken"
  sandbox_broken=""
  selected=no
  return 1
}

check() {  # check DESCRIPTION COMMAND...
  [ "$selected" = yes ] && set_up_held || return 0
  step=$1
  if "${@:2}"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'not ok - %s: %s\n' "$current" "$1"
    [[ " ${*:2} " != *" msiexec_"* ]] || msiexec_said
  fi
}

# Each scenario starts from a fresh sandbox. One that WIZARDSETUP_SCENARIO
# leaves out still sets its files up, silently, but runs and checks nothing.
exec 3>&2
scenario() {
  [ "$selected" = no ] || set_up_held || true
  current=$1
  selected=yes
  sandbox_broken=""
  [[ $1 == *"${WIZARDSETUP_SCENARIO:-}"* ]] || selected=no
  if [ "$selected" = yes ]; then exec 2>&3; else exec 2>/dev/null; fi
  reset_sandbox
}

# --- expectations ----------------------------------------------------------

wizard_files=(TaskWizard.ico TaskWizard.vsdir TaskWizard.vsz
              ComponentWizard.ico ComponentWizard.vsdir ComponentWizard.vsz)

has_bytes() {  # has_bytes FILE < EXPECTED
  [ -f "$1" ] && cmp -s - "$1"
}

absent() { [ ! -e "$1" ]; }

# The sandbox as a sorted list of every entry with its type and mode, and of
# every file's content hash, leaving out the six files of the wizard folder,
# which are checked one by one.
snapshot() {
  local wizard=".${wizard_dir#"$sandbox"}" name skip=()
  for name in "${wizard_files[@]}"; do skip+=(-path "$wizard/$name" -o); done
  (cd "$sandbox" && find . \( "${skip[@]}" -false \) -prune -o -printf '%y %m %p\n' \
    -type f -exec md5sum {} + | LC_ALL=C sort)
}

# Runs the tool with the given arguments from the decoy working directory
# and checks that it exits 0, prints nothing and changes nothing but the six
# wizard files.
run() {
  [ "$selected" = yes ] && set_up_held || return 0
  local before after status
  before=$(snapshot)
  step="the tool with [$*]"
  run_tool "$@" > "$scratch/stdout" 2> "$scratch/stderr"
  status=$?
  after=$(snapshot)
  check "exit status 0 for [$*], was $status" [ "$status" -eq 0 ]
  check "silent stdout for [$*]" [ ! -s "$scratch/stdout" ]
  check "silent stderr for [$*]" [ ! -s "$scratch/stderr" ]
  check "nothing but the wizard files changed for [$*]" [ "$before" = "$after" ]
  [ "$before" = "$after" ] || diff <(echo "$before") <(echo "$after") | head -n 8
}

# Each named wizard file holds what /install writes there: the tool's icon,
# the directory record, or the launch file naming $launch_tool (the tool
# folder unless set); each name after a dash is absent.
expect_files() {  # expect_files [-]NAME...
  local name
  for name in "$@"; do
    case $name in
      -*) check "${name#-} absent" absent "$wizard_dir/${name#-}" ;;
      *.ico) check "$name is the tool's icon" has_bytes "$wizard_dir/$name" < "$tool_dir/$name" ;;
      *.vsdir) check "$name bytes" has_bytes "$wizard_dir/$name" < <(expected_record "${name%.*}") ;;
      *) check "$name bytes" has_bytes "$wizard_dir/$name" < <(expected_launch_file "${name%.*}" "${launch_tool:-$tool_dir_windows}") ;;
    esac
  done
}
expect_installed() { launch_tool=${1:-} expect_files "${wizard_files[@]}"; }  # [TOOL_DIR]
expect_none_of_the_six() { expect_files "${wizard_files[@]/#/-}"; }
descriptors_only=(-TaskWizard.ico TaskWizard.vsdir TaskWizard.vsz -ComponentWizard.ico
  ComponentWizard.vsdir ComponentWizard.vsz)

# Holds a wizard file open with no sharing from another process (natively,
# flock(1) takes the lock a writer holds) while the tool runs with the given
# arguments.
run_while_held() {  # run_while_held NAME ARGS...
  local held=$wizard_dir/$1
  rm -f "$scratch/ready" "$scratch/release"
  if [ "$mode" = wine ]; then
    wine "$wine_helpers/hold_file.exe" "$(windows_path "$held")" \
      "$(windows_path "$scratch/ready")" "$(windows_path "$scratch/release")" \
      >/dev/null 2>&1 &
  else
    # shellcheck disable=SC2016  # expanded by the holder's shell
    flock -x "$held" sh -c 'touch "$1"; until [ -e "$2" ]; do sleep 0.05; done' \
      holder "$scratch/ready" "$scratch/release" &
  fi
  local holder=$!
  local waited=0
  while [ ! -e "$scratch/ready" ] && [ "$waited" -lt 200 ]; do
    sleep 0.05
    waited=$((waited + 1))
  done
  check "$1 is held open" [ -e "$scratch/ready" ]
  run "${@:2}"
  touch "$scratch/release"
  wait "$holder"
}

# --- native only -------------------------------------------------------------

native_scenarios() {
  # Windows refuses the wizard paths of so long an install directory (they
  # pass MAX_PATH); here they work, which shows the value was read whole.
  scenario "InstallDir of 259 characters is used"
  set_install_dir "$(long_install_dir 259)"
  run /install
  expect_installed

  # A drive letter is absolute on Windows, below the working directory on
  # POSIX; a network path whose server and share are ".." climbs to "/" on
  # POSIX, where Windows names nothing.
  scenario "InstallDir naming no folder here leads nowhere"
  mkdir -p "$sandbox_cwd/C:/VS8/VC#/CSharpProjects"
  for value in 'C:\VS8\Common7\IDE\' "\\\\..\\..$install_dir_windows"; do
    set_install_dir "$value"
    run /install
    expect_none_of_the_six
  done

  # Windows never reports a folder named with a trailing dot: a tool there
  # knows no tool folder, and takes no icon from the one its name would be.
  scenario "tool folder named as Windows names none is no tool folder"
  move_tool "Tool."
  mkdir "$sandbox/Tool"
  printf 'another product' | tee "$sandbox/Tool/TaskWizard.ico" > "$sandbox/Tool/ComponentWizard.ico"
  run /install
  expect_files -TaskWizard.ico -ComponentWizard.ico TaskWizard.vsdir ComponentWizard.vsdir -TaskWizard.vsz -ComponentWizard.vsz

  # A writer waits on the FIFO until someone opens it to read.
  scenario "a FIFO in place of a wizard file is passed over at once"
  mkfifo "$wizard_dir/TaskWizard.vsz"
  (exec 3> "$wizard_dir/TaskWizard.vsz" && touch "$scratch/opened") &
  TOOL_RUNNER="timeout 10 ${TOOL_RUNNER:-}" run /install
  expect_files TaskWizard.ico TaskWizard.vsdir ComponentWizard.ico ComponentWizard.vsdir ComponentWizard.vsz
  TOOL_RUNNER="timeout 10 ${TOOL_RUNNER:-}" run /uninstall
  check "TaskWizard.vsz still a FIFO" [ -p "$wizard_dir/TaskWizard.vsz" ]
  check "TaskWizard.vsz never opened" absent "$scratch/opened"
  # Read from the writer's side, whenever it opens, and so let it go.
  timeout 10 cat "$wizard_dir/TaskWizard.vsz" > /dev/null
  wait

  # A run started under a strict umask that loses its first lock (strace
  # plays the other writer) leaves the icon file it made; later runs replace
  # and delete it like any other.
  scenario "files left by a run under a strict umask are replaced later"
  if [ -n "${TOOL_RUNNER:-}" ] || ! command -v strace >/dev/null; then
    [ "$selected" = no ] || echo "left out: \"$current\", which needs strace and a tool run by itself"
  else
    (umask 0222 && TOOL_RUNNER="strace -f -o /dev/null -e trace=flock -e inject=flock:error=EAGAIN:when=1" run_tool /install)
    check "the first run left an empty TaskWizard.ico" cmp -s /dev/null "$wizard_dir/TaskWizard.ico"
    run /install
    expect_installed
    run /uninstall
    expect_none_of_the_six
  fi

  # Each launch file is written whole by one run, or left to another.
  scenario "concurrent installs from two tool folders"
  local long_tool="$sandbox/A tool folder of a longer name"
  local long_tool_windows rounds=25 round wizard
  [ -z "${TOOL_RUNNER:-}" ] || rounds=2  # valgrind: each run takes ~0.5 s
  cp -r "$tool_dir" "$long_tool"
  long_tool_windows=$(windows_path "$long_tool")\\
  for round in $(seq "$rounds"); do
    for _ in 1 2 3 4; do
      run_tool /install &
      tool_dir=$long_tool run_tool /install &
    done
    wait
    for wizard in TaskWizard ComponentWizard; do
      check "$wizard.vsz names one folder whole, round $round" launch_file_of_either $wizard "$tool_dir_windows" "$long_tool_windows"
    done
  done
  tool_dir=$long_tool run_tool /install
  expect_installed "$long_tool_windows"
}

launch_file_of_either() {  # launch_file_of_either WIZARD TOOL_DIR TOOL_DIR
  has_bytes "$wizard_dir/$1.vsz" < <(expected_launch_file "$1" "$2") ||
    has_bytes "$wizard_dir/$1.vsz" < <(expected_launch_file "$1" "$3")
}

# --- Wine only ---------------------------------------------------------------

# The MSI scenarios use packages of the tool with the sample wizard folders,
# of this version and of the next, built from the release's template. A
# run's verbose log is kept until the next one, for msiexec_said.
msiexec_file() {  # msiexec_file /i|/x PACKAGE [PROPERTY=VALUE...], at the UI level $msi_ui
  msiexec_status=0
  quiet_wine msiexec "$1" "$(windows_path "$2")" "${msi_ui:-/qn}" "${@:3}" \
    /l*v "$(windows_path "$scratch/msiexec.log")" || msiexec_status=$?
  return "$msiexec_status"
}
# How the last msiexec run ended: its exit status and the end of its log,
# past the properties Wine lists last.
msiexec_said() {
  echo "  msiexec exited with status $msiexec_status; its log ends:"
  grep -a -v '^Property(' "$scratch/msiexec.log" | tr -d '\r' | tail -n 10 | cut -c 1-160 | sed 's/^/    /'
}
msiexec_package() {  # msiexec_package /i|/x VERSION [PROPERTY=VALUE...]
  msiexec_file "$1" "$build/tests/packages/WizardSetup-$2.msi" "${@:3}"
}
guid() { tr a-z A-Z < /proc/sys/kernel/random/uuid; }
# A copy of the package of VERSION under a package code of its own, changed
# by each msibuild QUERY.
package_copy() {  # package_copy PACKAGE VERSION QUERY...
  local template source=$build/tests/packages/WizardSetup-$2.msi query queries=()
  template=$(msiinfo suminfo "$source" | sed -n 's/^Template: //p')
  cp "$source" "$1"
  for query in "${@:3}"; do queries+=(-q "$query"); done
  msibuild "$1" "${queries[@]}" -s "A copy of WizardSetup" WizardSetup "$template" "{$(guid)}"
}
# A copy of the package of VERSION (this one unless given) with an action
# that fails, deferred, at SEQUENCE when CONDITION holds: the cmd of the
# package's own bitness, which any host that runs the package runs.
failing_copy() {  # failing_copy PACKAGE SEQUENCE CONDITION [VERSION]
  package_copy "$1" "${4:-$version}" \
    "INSERT INTO \`CustomAction\` (\`Action\`, \`Type\`, \`Source\`, \`Target\`) VALUES ('FailHere', 3106, 'INSTALLDIR', '\"[$system_folder]cmd.exe\" /c exit 1')" \
    "INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Condition\`, \`Sequence\`) VALUES ('FailHere', '$3', $2)"
}
# Another product made of this package, product code PRODUCT_CODE: its
# component codes, other product and upgrade codes and name, and installed
# per user unless its command line says ALLUSERS=1.
stranger_copy() {  # stranger_copy PACKAGE PRODUCT_CODE
  local set="UPDATE \`Property\` SET \`Value\`="
  package_copy "$1" "$version" "$set'$2' WHERE \`Property\`='ProductCode'" \
    "$set'{$(guid)}' WHERE \`Property\`='UpgradeCode'" \
    "$set'Stranger' WHERE \`Property\`='ProductName'" \
    "DELETE FROM \`Property\` WHERE \`Property\`='ALLUSERS'" \
    "DELETE FROM \`Upgrade\` WHERE \`Attributes\`=1" "DELETE FROM \`Upgrade\` WHERE \`Attributes\`=2"
}
# Every property that the package searches for or copies into a folder, as
# its tables say.
searched_properties() {
  local package=$build/tests/packages/WizardSetup-$version.msi
  rows() { msiinfo export "$package" "$1" | tail -n +4 | tr -d '\r'; }
  { rows AppSearch | cut -f1; rows Upgrade | cut -f7
    rows CustomAction | awk -F '\t' '$3 == "INSTALLDIR" { print $4 }' | tr -d '[]'; } | sort -u
}
fails() { ! "$@"; }
# The versions of WizardSetup that Windows Installer has registered.
registered() {
  local view
  for view in /reg:32 /reg:64; do
    wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s "$view" 2>/dev/null
  done | tr -d '\r' | awk '/^HKEY/ { if (name == "WizardSetup") printf "%s ", version; name = version = "" }
    $1 == "DisplayName" { name = $3 } $1 == "DisplayVersion" { version = $3 }
    END { if (name == "WizardSetup") printf "%s ", version }'
}
msi_state() {
  registered
  find "$installed" "$wizard_dir" -type f -exec md5sum {} + | sort
}
# Where expect_msi_installed looks for the tool folder: PATH below C:\.
tool_folder() {
  installed="$WINEPREFIX/drive_c/$1"
  installed_windows="C:\\${1//\//\\}\\"
}
# The tool folder as the package VERSION packs it.
packed_tool_dir() { echo "$build"/tests/packages/*-stage/"WizardSetup-$1"; }
# The tool folder installed as the package VERSION packed it, file by file
# and nothing else, and the six files naming it.
expect_msi_installed() {  # expect_msi_installed VERSION
  local stage file
  stage=$(packed_tool_dir "$1")
  while read -r file; do
    check "$file installed" cmp -s "$installed/$file" "$stage/$file"
  done < <(cd "$stage" && find . -type f | LC_ALL=C sort)
  check "nothing else installed" diff -rq "$installed" "$stage"
  tool_dir=$installed expect_installed "$installed_windows"
}

# The value that records the tool folder for administrators: kept, deleted,
# or made TEXT (a relative folder, another folder).
record_tool_folder() {  # record_tool_folder kept|deleted|TEXT
  local key='HKLM\SOFTWARE\WizardSetup'
  case $1 in
    kept) ;;
    deleted) set_up "deleting the recorded tool folder" wine reg delete "$key" /v InstallDir "$tool_view" /f ;;
    *) set_up "recording $1 as the tool folder" wine reg add "$key" /v InstallDir /d "$1" "$tool_view" /f ;;
  esac
}
# The product is installed in C:\FOLDER as the package VERSION packed it, and
# in no other tool folder; with FOLDER -, nowhere, and not registered. The
# files of the same names that another owner keeps in C:\Elsewhere are
# untouched.
expect_product_in() {  # expect_product_in FOLDER|- VERSION
  local folder
  for folder in Custom Other "$program_files/WizardSetup"; do
    [ "$folder" = "$1" ] || check "no tool folder in C:\\$folder" absent "$WINEPREFIX/drive_c/$folder"
  done
  check "another owner's files in C:\\Elsewhere untouched" diff -r "$WINEPREFIX/drive_c/Elsewhere" "$(packed_tool_dir "$version")"
  if [ "$1" = - ]; then
    check "no product registered" [ -z "$(registered)" ]
    expect_none_of_the_six
  else
    tool_folder "$1"
    expect_msi_installed "$2"
  fi
}

wine_scenarios() {
  scenario "key only in the other registry view ($other_view) is not found"
  remove_visual_studio_key
  set_up "writing InstallDir in the other view" wine reg add "$registry_key" /v InstallDir /t REG_SZ /d "$install_dir_windows" "$other_view" /f
  run /install
  expect_none_of_the_six

  scenario "MSI installs, upgrades in the folder it was given, refuses a downgrade and removes"
  tool_folder "Wizard Tools"
  msi_ui=/qr check "msiexec /i $version into $installed_windows succeeds" msiexec_package /i "$version" "INSTALLDIR=$installed_windows"
  check "one product registered: $version" [ "$(registered)" = "$version " ]
  expect_msi_installed "$version"
  check "msiexec /i $next_version succeeds" msiexec_package /i "$next_version"
  check "one product registered: $next_version" [ "$(registered)" = "$next_version " ]
  expect_msi_installed "$next_version"
  local before
  before=$(msi_state)
  check "msiexec /i $version over $next_version is refused" fails msiexec_package /i "$version"
  check "the refused downgrade changed nothing" [ "$before" = "$(msi_state)" ]
  check "msiexec /x succeeds" msiexec_package /x "$next_version"
  check "no product registered" [ -z "$(registered)" ]
  expect_none_of_the_six
  check "tool folder removed" absent "$installed"
  check "other wizard kept" [ -f "$wizard_dir/Other.vsdir" ]

  scenario "MSI needs Visual Studio 8.0 to install"
  tool_folder "$program_files/WizardSetup"
  remove_visual_studio_key
  check "msiexec /i without Visual Studio fails" fails msiexec_package /i "$version"
  check "nothing registered without Visual Studio" [ -z "$(registered)" ]
  check "no tool folder without Visual Studio" absent "$installed"

  scenario "MSI repair brings back a deleted wizard file and exe, and removes without Visual Studio"
  check "msiexec /i $version succeeds" msiexec_package /i "$version"
  rm "$wizard_dir/TaskWizard.vsz" "$installed/WizardSetup.exe"
  check "msiexec repair succeeds" msiexec_package /i "$version" REINSTALL=ALL REINSTALLMODE=omus
  expect_msi_installed "$version"
  remove_visual_studio_key
  check "msiexec /x succeeds without Visual Studio" msiexec_package /x "$version"
  check "tool folder removed without Visual Studio" absent "$installed"

  # Each row acts on what the row before left, after a step that may keep
  # or change the value that records the tool folder (deleted, made
  # relative or pointed elsewhere) or delete the tool folder's exe, files or
  # the folder itself: an installation or upgrade goes where its command
  # line says, else where the product is, and a repair or removal acts where
  # the product is, with or without a UI sequence before it, and whatever
  # its command line gives. Another product made of the same components is
  # installed per user throughout, and one per machine until a row removes
  # it (stranger-gone: while it shares the components, removing ours keeps
  # their files); another owner keeps files of the tool folder's names in
  # C:\Elsewhere. Given "planted", the command line sets every property the
  # package searches for or copies into a folder to C:\Planted\, and the
  # upgrade search's to the product code installed per machine. Wine runs
  # both sequences in one process, where what a UI sequence's costing
  # resolved (the folders below the tool folder) would outlive the
  # installer's own choice, which Windows' installer service makes afresh:
  # the rows run copies of the packages without that costing, which at /qn
  # are the packages themselves. The folders are below C:\.
  scenario "MSI acts where the product is, whatever became of its folder or is given"
  local title=$current before ui operation package given expected arguments property planted=()
  local per_user=$scratch/per-user.msi per_machine=$scratch/per-machine.msi machine_code
  machine_code="{$(guid)}"
  stranger_copy "$per_user" "{$(guid)}"
  stranger_copy "$per_machine" "$machine_code"
  check "another product installs per user" msiexec_file /i "$per_user" 'INSTALLDIR=C:\users\u\tools\'
  check "another product installs per machine" msiexec_file /i "$per_machine" ALLUSERS=1 'INSTALLDIR=C:\users\u\shared\'
  cp -r "$(packed_tool_dir "$version")" "$WINEPREFIX/drive_c/Elsewhere"
  for package in "$version" "$next_version"; do
    package_copy "$scratch/split-$package.msi" "$package" \
      "DELETE FROM \`InstallUISequence\` WHERE \`Action\`='CostInitialize'" \
      "DELETE FROM \`InstallUISequence\` WHERE \`Action\`='FileCost'" \
      "DELETE FROM \`InstallUISequence\` WHERE \`Action\`='CostFinalize'"
  done
  for property in $(searched_properties); do
    case $property in
      WIX_UPGRADE_DETECTED) planted+=("$property=$machine_code") ;;
      *) planted+=("$property=C:\\Planted\\") ;;
    esac
  done
  while read -r before ui operation package given expected; do
    current="$title ($before, $ui $operation of the $package version, given $given)"
    case $before in
      exe-gone) rm "$installed/WizardSetup.exe" ;;
      files-gone) find "$installed" -type f -delete ;;
      folder-gone) rm -r "$installed" ;;
      stranger-gone) check "the product installed per machine is removed" msiexec_file /x "$per_machine" ;;
      *) record_tool_folder "$before" ;;
    esac
    arguments=(/i "$version")
    [ "$package" = this ] || arguments[1]=$next_version
    [ "$operation" != repair ] || arguments+=(REINSTALL=ALL REINSTALLMODE=omus)
    [ "$operation" != remove ] || arguments[0]=/x
    case $given in
      -) ;;
      planted) arguments+=("${planted[@]}") ;;
      *) arguments+=("INSTALLDIR=C:\\$given\\") ;;
    esac
    [ "$expected" != default ] || expected=$program_files/WizardSetup
    msi_ui=$ui check "msiexec ${arguments[*]} succeeds" msiexec_file "${arguments[0]}" "$scratch/split-${arguments[1]}.msi" "${arguments[@]:2}"
    expect_product_in "$expected" "${arguments[1]}"
  done <<'ROWS'
kept            /qn install this planted   default
folder-gone     /qn remove  this Elsewhere -
stranger-gone   /qr install this Custom    Custom
deleted         /qr install next -         Custom
files-gone      /qn repair  next planted   Custom
C:\Elsewhere\   /qn repair  next Other     Custom
exe-gone        /qn remove  next Elsewhere -
kept            /qn install this Custom    Custom
Relative\       /qn install next -         Custom
files-gone      /qr remove  next Elsewhere -
kept            /qn install this Custom    Custom
kept            /qn install next Other     Other
kept            /qn remove  next -         -
ROWS
  current=$title
  check "the product installed per user is removed" msiexec_file /x "$per_user"

  scenario "MSI rolls back an installation that fails after /install"
  tool_folder "$program_files/WizardSetup"
  failing_copy "$scratch/fails.msi" 4003 'NOT REMOVE'
  check "msiexec /i fails" fails msiexec_file /i "$scratch/fails.msi"
  check "nothing registered after the failed installation" [ -z "$(registered)" ]
  check "no tool folder after the failed installation" absent "$installed"
  expect_none_of_the_six

  # Windows Installer then puts the older version back as well; Wine does
  # not, but shows that the rollback leaves the six files it needs.
  scenario "MSI keeps the wizard files when an upgrade fails after /install"
  check "msiexec /i $version succeeds" msiexec_package /i "$version"
  failing_copy "$scratch/fails.msi" 4003 'NOT REMOVE' "$next_version"
  check "msiexec /i of a failing $next_version fails" fails msiexec_file /i "$scratch/fails.msi"
  tool_dir=$(packed_tool_dir "$version") expect_installed "$installed_windows"

  # Wine then drops the product's registration, where Windows keeps it.
  scenario "MSI rolls back a removal that fails after /uninstall"
  failing_copy "$scratch/fails.msi" 3499 'REMOVE="ALL"'
  check "msiexec /i of the copy succeeds" msiexec_file /i "$scratch/fails.msi"
  check "msiexec /x fails" fails msiexec_file /x "$scratch/fails.msi"
  expect_msi_installed "$version"
}

# --- scenarios -------------------------------------------------------------

scenario "install writes the six files"
run /install
expect_installed

scenario "install again replaces longer old files"
for name in "${wizard_files[@]}"; do
  head -c 600 /dev/zero | tr '\0' 'o' > "$wizard_dir/$name"
done
run /install
run /install
expect_installed

scenario "uninstall deletes exactly the six files"
run /install
run /uninstall
expect_none_of_the_six

scenario "uninstall of a partial installation"
run /install
rm "$wizard_dir/TaskWizard.vsz" "$wizard_dir/ComponentWizard.ico"
run /uninstall
expect_none_of_the_six

scenario "switches in any case"
run /INSTALL
expect_installed
run /UnInstall
expect_none_of_the_six
run /Install
expect_installed

scenario "near misses and wrong argument counts do nothing"
for arguments in -install install /installx "/install " /instal /uninstal "" "/install /install"; do
  run "$arguments"
  expect_none_of_the_six
done
run
run /install /install
expect_none_of_the_six
run /install
run /uninstall extra
expect_installed

scenario "Visual Studio not registered"
remove_visual_studio_key
run /install
expect_none_of_the_six

scenario "key present without InstallDir"
remove_install_dir_value
run /install
expect_none_of_the_six

scenario "empty InstallDir is no installation"
set_install_dir ""
run /install
expect_none_of_the_six

# From the decoy working directory, ".\" leads to a decoy wizard folder;
# 0x5C2E is a REG_DWORD whose bytes read ".\".
for value in '.\' 'C:.\' 0x5C2E; do
  scenario "relative InstallDir $value is refused"
  case $value in
    0x*) set_install_dir "$value" REG_DWORD ;;
    *) set_install_dir "$value" ;;
  esac
  run /install
  expect_none_of_the_six
done

scenario "unterminated InstallDir is read to its size"
set_install_dir_unterminated "$install_dir_windows"
run /install
expect_installed

scenario "long InstallDir through a padding folder"
set_install_dir "$(long_install_dir 200)"
run /install
expect_installed

scenario "InstallDir longer than the buffer is refused"
set_install_dir "$(long_install_dir 260)"
run /install
expect_none_of_the_six

scenario "unterminated InstallDir filling the buffer is refused"
set_install_dir_unterminated "$(long_install_dir 260)"
run /install
expect_none_of_the_six

scenario "expandable InstallDir is used unexpanded"
mkdir -p "$sandbox/%WIZARD_VS%/VC#/CSharpProjects"
set_install_dir "${install_dir_windows/VS8/%WIZARD_VS%}" REG_EXPAND_SZ
wizard_dir="$sandbox/%WIZARD_VS%/VC#/CSharpProjects"
WIZARD_VS=VS8 run /install
expect_installed

scenario "missing icons still give the four descriptors"
rm "$tool_dir/TaskWizard.ico" "$tool_dir/ComponentWizard.ico"
run /install
expect_files "${descriptors_only[@]}"

scenario "missing wizard folder is not created"
rm -r "$wizard_dir"
run /install
run /uninstall
check "wizard folder still absent" absent "$wizard_dir"

scenario "read-only icon copy survives uninstall and install"
chmod a-w "$tool_dir/TaskWizard.ico"
run /install
expect_installed
cp "$tool_dir/TaskWizard.ico" "$scratch/first.ico"
chmod u+w "$tool_dir/TaskWizard.ico"
echo "a newer icon" > "$tool_dir/TaskWizard.ico"
run /uninstall
check "read-only copy kept" has_bytes "$wizard_dir/TaskWizard.ico" < "$scratch/first.ico"
expect_files -ComponentWizard.ico -TaskWizard.vsz
run /install
check "read-only copy not replaced" has_bytes "$wizard_dir/TaskWizard.ico" < "$scratch/first.ico"
expect_files ComponentWizard.vsz

scenario "descriptor held open by another program"
printf 'held content' > "$wizard_dir/TaskWizard.vsz"
run_while_held TaskWizard.vsz /install
check "held TaskWizard.vsz untouched" has_bytes "$wizard_dir/TaskWizard.vsz" < <(printf 'held content')
expect_files TaskWizard.vsdir ComponentWizard.vsz ComponentWizard.ico
run_while_held TaskWizard.vsz /uninstall
check "held TaskWizard.vsz not deleted" has_bytes "$wizard_dir/TaskWizard.vsz" < <(printf 'held content')
expect_files -ComponentWizard.vsz -TaskWizard.ico

scenario "IDE folder linked into another tree, or missing below a folder named with a trailing dot"
mkdir -p "$sandbox/Other/Deep/IDE" "$sandbox/Other/VC#/CSharpProjects"
printf 'another product' > "$sandbox/Other/VC#/CSharpProjects/TaskWizard.vsz"
rm -r "$sandbox/VS8/Common7/IDE"
ln -s ../../Other/Deep/IDE "$sandbox/VS8/Common7/IDE"
run /install
expect_installed
run /uninstall
expect_none_of_the_six
rm "$sandbox/VS8/Common7/IDE"
set_install_dir "${install_dir_windows/VS8/VS8.}"
run /install
expect_installed

scenario "tool folder with blanks and #"
move_tool "Wizard Tools #1"
run /install
expect_installed

scenario "tool folder longer than 260 characters"
move_tool "$(printf 'd%.0s' $(seq 200))/$(printf 'e%.0s' $(seq 100))"
run /install
expect_files "${descriptors_only[@]}"

scenario "tool folder too long to name leaves launch files alone"
move_tool "$(printf 'f%.0s' $(seq 200))/$(printf 'g%.0s' $(seq 200))"
printf 'a good old launch file' > "$wizard_dir/TaskWizard.vsz"
run /install
check "old TaskWizard.vsz untouched" has_bytes "$wizard_dir/TaskWizard.vsz" < <(printf 'a good old launch file')
expect_files -ComponentWizard.vsz -TaskWizard.ico TaskWizard.vsdir

if [ "$mode" = native ]; then native_scenarios; else wine_scenarios; fi
[ "$selected" = no ] || set_up_held || true

printf '%s: %d passed, %d failed\n' "$mode" "$passed" "$failed"
[ "$failed" -eq 0 ]
