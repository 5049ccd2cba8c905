#!/usr/bin/perl
# Lists the keys of a single-tag NDX or NTX index file through the Perl
# XBase module, one "key|record" line each, in the index's order.
#   index_keys.pl FILE TYPE     (TYPE: C, N or D; C for every NTX)
use strict;
use warnings;
use XBase::Index;

my ($file, $type) = @ARGV;
my $idx = XBase::Index->new($file, type => $type) or die XBase::Index->errstr;
$idx->prepare_select or die XBase::Index->errstr;
while (my ($key, $rec) = $idx->fetch) {
    if ($type eq 'N' or $type eq 'D') { $key = sprintf('%.4f', $key); }
    else { $key =~ s/ +$//; }
    print "$key|$rec\n";
}
