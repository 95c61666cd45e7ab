#!/bin/sh
# sindrel: starts the installed Sindrel in the user's own program folder,
# ${XDG_DATA_HOME:-$HOME/.local/share}/sindrel, where the program keeps Settings.dat and
# finds its tone sample through a Tones link to the installed tone folder. Arguments
# pass on to the program unchanged.
set -eu

# The installation's root: this script lies in its bin/.
prefix=$(dirname "$(dirname "$(readlink -f "$0")")")
installed_tones=$prefix/share/sindrel/Tones

# A relative XDG_DATA_HOME is not valid and is ignored, as the XDG base directories ask.
case ${XDG_DATA_HOME:-} in
  /*) data_home=$XDG_DATA_HOME ;;
  *) data_home=${HOME:?HOME is not set}/.local/share ;;
esac
folder=$data_home/sindrel
mkdir -p "$folder"

# A link made for an installation that has since gone (removed, or moved to another
# prefix) is made again; a Tones of the user's own, folder, file or link, stays as it is.
tones=$folder/Tones
if [ -L "$tones" ] && [ ! -e "$tones" ]; then
  case $(readlink "$tones") in
    */share/sindrel/Tones) rm -f "$tones" ;;
  esac
fi
if [ ! -e "$tones" ] && [ ! -L "$tones" ]; then
  # Two starts at once may race here; the loser's link is the winner's.
  ln -s "$installed_tones" "$tones" 2>/dev/null || [ -L "$tones" ]
fi

# File names on the command line (an export's OUT and TEXT) stay relative to the folder
# the user started in.
SINDREL_START_DIR=$PWD
# Messages and the usage name the command, not the program file in libexec/.
SINDREL_COMMAND=${0##*/}
export SINDREL_COMMAND
export SINDREL_START_DIR
cd "$folder"
exec "$prefix/libexec/sindrel/Sindrel" "$@"
