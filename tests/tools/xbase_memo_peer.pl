#!/usr/bin/perl
# Independent DBF/memo peer (the XBase module of libdbd-xbase-perl).
#   xbase_memo_peer.pl make DIR     writes x3.dbf/.dbt (dBase III) and
#                                   x4.dbf/.dbt (dBase IV) with the test texts
#   xbase_memo_peer.pl read TABLE   prints every record's NOTE as hex
use strict;
use warnings;
use XBase;

sub texts {
    my ($fill) = @_;
    my $long = join('', map { chr(65 + $_ % 26) } 0 .. 1499);
    return ('', 'hello', 'x' x $fill, $long);
}

my ($mode, $arg) = @ARGV;
if ($mode eq 'make') {
    for my $row (['x3', 3, 510], ['x4', 4, 504]) {
        my ($name, $version, $fill) = @$row;
        my %opts = (name => "$arg/$name.dbf", field_names => ['NAME', 'NOTE'], field_types => ['C', 'M'],
                    field_lengths => [10, 10], field_decimals => [0, 0]);
        $opts{version} = 4 if $version == 4;
        my $t = XBase->create(%opts) or die XBase->errstr;
        my $i = 0;
        for my $text (texts($fill)) { $t->set_record($i++, substr($text, 0, 3), $text) or die $t->errstr; }
        $t->close;
    }
} else {
    my $t = XBase->new($arg) or die XBase->errstr;
    for my $i (0 .. $t->last_record) {
        my ($deleted, $note) = $t->get_record($i, 'NOTE');
        $note = '' unless defined $note;
        print unpack('H*', $note), "\n";
    }
    $t->close;
}
