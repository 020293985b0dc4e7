<!DOCTYPE html>
<html>
<head><title><?= htmlspecialchars($title) ?></title></head>
<body>
<?php
declare(strict_types=1);
namespace App\Shop;

/**
 * Lists the products of a category.
 */
final class Catalog extends Base implements \Countable
{
    private const LIMIT = 0x20;
    private array $items = [];

    public function __construct(private string $name) {}

    public function add(string $name, float $price = 1.5e2): static
    {
        $this->items[$name] = $price; // remember it
        # shell-style comment
        $label = "Item {$name} costs $price\n";
        $plain = 'no $interpolation \' here';
        $command = `ls -l $dir`;
        return $this;
    }

    public function report(): string
    {
        $text = <<<EOT
            Catalog: $this->name
            Count:   {$this->count()}
            EOT;
        $raw = <<<'RAW'
        Raw $text stays
        RAW;
        $multi = "a string
over two lines";
        return $text . $raw . self::LIMIT . Catalog::class;
    }

    public function count(): int { return COUNT($this->items) ?? 0; }
}
// a comment that ends at the tag ?> <p>back in HTML</p>
<?php if ($catalog->count() > 0): ?>
  <ul><li>Items</li></ul>
<?php endif; ?>
</body>
</html>
