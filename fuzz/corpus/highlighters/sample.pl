#!/usr/bin/perl
use strict; use warnings;
my %h = (one => 1, 'two' => 2);
my $re = qr{^\s*(\w+)\s*=\s*(.*?)\s*$}x;
print <<"END";
Hello $h{one} @{[ scalar keys %h ]}
END
s/foo/bar/g for @ARGV;
my $q = q(paren (nested) text) . qq{$0} . `date`;
$x = $y / 2; # division, not a pattern
=pod
Documentation
=cut
__END__
trailing data
