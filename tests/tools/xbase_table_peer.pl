#!/usr/bin/perl
# Prints every record of a DBF table through the Perl XBase module in the
# line form of xbase_table_peer.py (live records first, then deleted ones).
use strict;
use warnings;
use XBase;

my $t = XBase->new($ARGV[0]) or die XBase->errstr;
my @names = $t->field_names;
my @types = $t->field_types;
my (@live, @dead);
for my $i (0 .. $t->last_record) {
    my ($deleted, @values) = $t->get_record($i);
    my $line = $deleted ? '*' : ' ';
    for my $k (0 .. $#names) {
        my ($kind, $v) = ($types[$k], $values[$k]);
        my $text;
        if ($kind eq 'N' or $kind eq 'F') { $text = (defined $v and $v ne '') ? sprintf('%.4f', $v) : ''; }
        elsif ($kind eq 'D') { $text = defined $v ? $v : ''; $text =~ s/\s+//g; }
        elsif ($kind eq 'L') { $text = !defined $v ? '?' : ($v ? 'T' : 'F'); }
        elsif ($kind eq 'M') { $text = defined $v ? unpack('H*', $v) : ''; }
        else { $text = defined $v ? $v : ''; $text =~ s/ +$//; }
        $line .= "|$names[$k]=$text";
    }
    if ($deleted) { push @dead, $line; } else { push @live, $line; }
}
print "$_\n" for @live, @dead;
