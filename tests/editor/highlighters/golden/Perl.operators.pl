# Defined-or after a term, and what must stay as it was
$opts{level} //= 9;
my $mode = $ENV{MODE} // 'auto';
my $depth = $limit // $default // 3;
$count //= 0;
my @parts = split //, $word;
my $half = $total / 2; my $rate = $sum / $n;
$x /= 4;
return $cache{$key} // compute($key);
# Quote-like operators with any delimiter
(my $name = $0) =~ s,^.*[/\\],,s;
my @list = qw,a b c,;
my $re = qr!^\d+$!;
tr:a-z:A-Z:;
my $raw = q;semicolon quoted;;
$path =~ s|/+|/|g;
my %opt = (s => 1, q => 2, y => 3);
print $h{s}, $h{y}, -s $file;
my $text = "still code after";
# A control character as delimiter
$v =~ s^(\w+)$1:g;
my $after = "code";
# The typeglob of a punctuation variable
*LIST_SEPARATOR = *" ;
*OFS = *, ;
my $area = $w * $h; my @all = (1) x 3;
