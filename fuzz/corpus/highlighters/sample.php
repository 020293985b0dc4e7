<!DOCTYPE html>
<html><body>
<?php
// a comment
$name = "World {$user['name']}";
echo <<<EOT
Hello $name
EOT;
$n = 0x1A + 1.5e3; /* block */ # hash comment
function greet(string $who): string { return 'Hi ' . $who; }
?>
<p class="x">text &amp; more</p>
</body></html>
