#!/usr/bin/perl
# Lists the keys of an index file (one tag) through the Perl XBase module,
# one "key|record" line each, in the index's order.
#   index_keys.pl FILE TYPE [TAG]
# TYPE: C, N or D (C for every NTX); X prints each key's raw bytes in hex
# (MDX numeric and date keys).  TAG names the tag of a multi-tag file.
use strict;
use warnings;
use XBase::Index;

my ($file, $type, $tag) = @ARGV;
my %opts = (type => ($type eq 'X' ? 'C' : $type));
$opts{tag} = $tag if defined $tag;
my $idx = XBase::Index->new($file, %opts) or die XBase::Index->errstr;
$idx->prepare_select or die XBase::Index->errstr;
while (my ($key, $rec) = $idx->fetch) {
    if ($type eq 'X') { $key = unpack('H*', $key); }
    elsif ($type eq 'N' or $type eq 'D') { $key = sprintf('%.4f', $key); }
    else { $key =~ s/ +$//; }
    print "$key|$rec\n";
}
