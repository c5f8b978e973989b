#!/usr/bin/perl
# clang has no -fexec-charset=CP950: its narrow literals would be the sources' UTF-8 where the
# ANSI calls expect code page 950 (the texts in lifecycle/messages.h). For each given source
# with a narrow string or character literal outside ASCII, this writes a copy into OUTDIR with
# each such character as the octal escapes of its code page 950 bytes (through iconv, as gcc's
# -fexec-charset converts), and a clang overlay (OUTDIR/overlay.yaml) that puts the copies in
# the place of the originals. Comments and wide, UTF-16 and UTF-32 literals stay as they are.
# A file is written only when its contents change, so nothing is rebuilt for nothing.
# Usage: cp950literals.pl OUTDIR SOURCE...
use strict;
use warnings;
use IPC::Open2;

my ($outdir, @sources) = @ARGV;

sub cp950 {
    my ($utf8) = @_;
    my $pid = open2(my $from, my $to, 'iconv', '-f', 'UTF-8', '-t', 'CP950');
    binmode $to;
    binmode $from;
    print $to $utf8;
    close $to;
    local $/;
    my $bytes = <$from>;
    waitpid $pid, 0;
    die "iconv: no code page 950 form for a literal: $utf8\n" if $? != 0;
    return $bytes;
}

sub convert {
    my ($literal) = @_;
    $literal =~ s{([\x80-\xff]+)}{join '', map { sprintf '\\%03o', ord } split //, cp950($1)}ge;
    return $literal;
}

sub writeifchanged {
    my ($path, $text) = @_;
    if (open(my $old, '<:raw', $path)) {
        local $/;
        my $was = <$old>;
        close $old;
        return if defined $was && $was eq $text;
    }
    open(my $out, '>:raw', $path) or die "$path: $!\n";
    print $out $text;
    close $out;
}

mkdir $outdir;
my @roots;
for my $file (@sources) {
    open(my $in, '<:raw', $file) or die "$file: $!\n";
    local $/;
    my $text = <$in>;
    close $in;
    my $changed = 0;
    $text =~ s{(//[^\n]*|/\*.*?\*/|(u8|[LuU])?"(?:\\.|[^"\\\n])*"|(u8|[LuU])?'(?:\\.|[^'\\\n])*')}{
        my ($token, $prefix) = ($1, $2 // $3);
        if ($token !~ m{^/[/*]} && (!defined $prefix || $prefix eq 'u8') && $token =~ /[\x80-\xff]/) {
            die "$file: a u8 literal outside ASCII\n" if defined $prefix;
            $changed = 1;
            convert($token);
        } else {
            $token;
        }
    }gse;
    next unless $changed;
    (my $name = $file) =~ s{[/\\:]}{_}g;
    writeifchanged("$outdir/$name", $text);
    push @roots, "    { 'type': 'file', 'name': '$file', 'external-contents': '$outdir/$name' }";
}
writeifchanged("$outdir/overlay.yaml",
    "{ 'version': 0, 'case-sensitive': 'true', 'roots': [\n" . join(",\n", @roots) . "\n] }\n");
