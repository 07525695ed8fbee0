#!/usr/bin/env bash
# version-resource.sh VERSION FILE...: each Windows module's version resource names VERSION: its
# fixed part (FILEVERSION and PRODUCTVERSION, as Windows compares versions) and its strings
# (FileVersion and ProductVersion, as Explorer's Details tab shows them). Prints what it read.
set -euo pipefail
version=$1
shift
status=0
for file in "$@"; do
  perl -e '
    use strict;
    my ($file, $want) = @ARGV;
    open(my $in, "<:raw", $file) or die "cannot read $file\n";
    local $/; my $data = <$in>;
    sub utf16 { join("", map { "$_\0" } split(//, $_[0])) . "\0\0" }
    # VS_VERSIONINFO: wLength, wValueLength, wType, the key, padding to 4, VS_FIXEDFILEINFO.
    my $key = index($data, utf16("VS_VERSION_INFO"));
    die "$file: no version resource\n" if $key < 6;
    my $fixed = $key + length(utf16("VS_VERSION_INFO"));
    $fixed += 2 while $fixed % 4;
    my ($signature, undef, $fms, $fls, $pms, $pls) = unpack("V6", substr($data, $fixed, 24));
    die "$file: the version resource has no fixed part\n" unless $signature == 0xFEEF04BD;
    my $fixed_file = join(".", $fms >> 16, $fms & 0xFFFF, $fls >> 16, $fls & 0xFFFF);
    my $fixed_product = join(".", $pms >> 16, $pms & 0xFFFF, $pls >> 16, $pls & 0xFFFF);
    my %strings;
    for my $name ("FileVersion", "ProductVersion", "OriginalFilename") {
      my $at = index($data, utf16($name), $fixed);
      die "$file: no $name string\n" if $at < 0;
      $at += length(utf16($name));
      $at += 2 while $at % 4;
      my $end = $at;
      $end += 2 while substr($data, $end, 2) ne "\0\0";
      ($strings{$name} = substr($data, $at, $end - $at)) =~ s/\0//g;
    }
    print "$file: FILEVERSION $fixed_file, PRODUCTVERSION $fixed_product, FileVersion ",
          "$strings{FileVersion}, ProductVersion $strings{ProductVersion}, ",
          "OriginalFilename $strings{OriginalFilename}\n";
    my $four = "$want.0";
    exit(($fixed_file eq $four && $fixed_product eq $four && $strings{FileVersion} eq $want &&
          $strings{ProductVersion} eq $want) ? 0 : 1);
  ' "$file" "$version" || { echo "version-resource: $file does not carry version $version" >&2; status=1; }
done
exit $status
