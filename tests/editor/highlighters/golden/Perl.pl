#!/usr/bin/perl
# Report generator: reads records, prints a summary
use strict;
use warnings;
no warnings 'once';
use File::Basename;
use constant LIMIT => 0x1F;

=head1 NAME

report.pl - prints a summary; code like my $x = "y" here is documentation

=cut

our $VERSION = '1.02';
my %totals = (errors => 0, warnings => 0);
my @fields = qw/name size date/;
my @words = qw{
    alpha beta
    gamma
};
my $pattern = qr{^(\w+)\s*=\s*(.*)$}x;
my $path = $ENV{HOME} . "/data";

while (my $line = <STDIN>) {
    chomp $line;
    next if $line =~ /^\s*#/;
    $line =~ s/\s+$//g;
    $line =~ s{\bold\b}
              {new}gx;
    (my $copy = $line) =~ tr/a-z/A-Z/;
    my ($key, $value) = $line =~ m!$pattern! or next;
    $totals{$key} += $value / 2 if $value > 1_000 && $key ne 'skip';
    push @{ $totals{list} }, $#fields, $@, $_, $1;
}

my $time = time / 60;
my $text = "a string that
goes on over two lines with $path";
my $literal = q(nested (parens) stay inside);
print <<"END", <<'RAW';
Total: $totals{errors} errors
END
No $interpolation here
RAW
print <<~EOT;
    Indented body
    EOT
my $plain = <<EOF;
plain terminator
EOF
printf "%-10s %5.2f\n", $_, $totals{$_} for sort keys %totals;
my $mod = 7 % 3;
my $size = -s $path if -e $path;
my $shifted = 1 << 4;
exit($totals{errors} ? 1 : 0);
__END__
This is data, not code: $x = 1;
