#!/usr/bin/env bash
# Prints what Hushpad.exe's bytes are made of: the file's sections, then each part's share of
# the sections stored in the file (code, constants, unwind tables) from the linker map, grouped by
# where it comes from, largest first. Zero-filled data (.bss) takes no room in the file and is
# left out. Usage: scripts/size.sh [BUILD] [N]   (default build/win32, the 40 largest objects)
# Builds the program first when its map is missing.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/win32}"
top="${2:-40}"
# The test build keeps the shipped program's own build in program/.
[ -f "$build/program/Hushpad.map" ] && build="$build/program"
if [ ! -f "$build/Hushpad.map" ]; then
  bash "$root/scripts/build.sh" --target Hushpad >/dev/null
  build="$root/build/win32/program"
fi
exe="$build/Hushpad.exe"
map="$build/Hushpad.map"

echo "Hushpad.exe: $(stat -c %s "$exe") bytes"
echo
echo "section     in file   in memory"
llvm-readobj --sections "$exe" | perl -ne '
  $n = $1 if /^    Name: (\S+)/; $v = hex($1) if /VirtualSize: 0x([0-9A-F]+)/;
  if (/RawDataSize: (\d+)/) { printf "%-9s %9d %11d\n", $n, $1, $v; $s += $1 }
  END { printf "%-9s %9d\n", "sections", $s }'
echo "(the rest of the file: headers and the padding of each section to 512 bytes)"

# Map lines: "ADDRESS SIZE ALIGN OUT" opens an output section, "ADDRESS SIZE ALIGN  FILE:(SECTION)"
# is one input section in it, symbol lines follow each.
perl -e '
  my ($map, $top, $root, $filesize) = @ARGV;
  open my $m, "<", $map or die "$map: $!";
  my ($out, %object, %group, %function);
  while (<$m>) {
    if (/^[0-9a-f]{8} [0-9a-f]{8}\s+\d+ (\S+)$/) { $out = $1; next }
    next unless /^[0-9a-f]{8} ([0-9a-f]{8})\s+\d+\s{9}(\S.*):\((\S+)\)$/;
    my ($size, $name, $in) = (hex($1), $2, $3);
    next if !$size || $out eq ".bss" || $in =~ /^\.bss/;
    $name =~ s#.*/##;
    my $source = $name; $source =~ s/\.obj$//;
    my ($folder) = grep { -f "$root/$_/$source" } qw(container lifecycle ui);
    # After LTO (the clang build) the code of the program is one object; its sections keep the
    # names of the functions, so the strings of the library, compiled with it, stand apart.
    if ($name =~ /\.lto\.obj$/) {
      my $what = $in =~ /basic_string/ ? "std::string and std::wstring, compiled with the program"
               : "Hushpad: its own code and data (one object after LTO)";
      $group{$what} += $size;
      (my $function = $in) =~ s/^\.[a-z_]+\$//;
      $function{$function} += $size if $function ne $in;
      $object{$name} += $size;
      next;
    }
    my $from = $folder ? "Hushpad: $folder/"
             : $name =~ /\.(cpp|rc)\.(obj|res)$/ ? "Hushpad: winmain, runtime, resources"
             : $name =~ /^(lib32_|crt\d|crtbegin|crtend)/ ? "MinGW-w64 C runtime"
             : $name =~ /^lib\w+?([sth]\d*|_defs\d*)\.o$|\.dll$/i ? "import tables and stubs"
             : "C++ runtime (libstdc++, libgcc)";
    $object{$name} += $size; $group{$from} += $size;
  }
  print "\nby origin (bytes in the sections stored in the file)\n";
  printf "%8d  %s\n", $group{$_}, $_ for sort { $group{$b} <=> $group{$a} } keys %group;
  my $rest = $filesize; $rest -= $_ for values %group;
  printf "%8d  %s\n", $rest, "made by the linker: import tables, relocations, headers, padding";
  print "\nlargest objects\n";
  my $n = 0;
  for (sort { $object{$b} <=> $object{$a} } keys %object) {
    last if $n++ >= $top;
    printf "%8d  %s\n", $object{$_}, $_;
  }
  if (%function) {
    print "\nlargest functions of the program (after LTO)\n";
    my @names = (sort { $function{$b} <=> $function{$a} } keys %function)[0 .. $top - 1];
    @names = grep { defined } @names;
    open my $filt, "-|", "llvm-cxxfilt", @names or die "llvm-cxxfilt: $!";
    chomp(my @plain = <$filt>);
    printf "%8d  %s\n", $function{$names[$_]}, substr($plain[$_], 0, 100) for 0 .. $#names;
  }
' "$map" "$top" "$root" "$(stat -c %s "$exe")"
